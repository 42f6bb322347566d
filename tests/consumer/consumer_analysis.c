/* The analysis library from C: a price file fed to a stream bar by bar, the
 * forming bar first shown at other values; its series must equal the batch
 * ones.
 *
 *   consumer_analysis PRICES.csv
 *
 * Prints one line per bar: bar, stroke mark, segment line. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strokeseg/analysis.h>

#include "read_prices.h"

/* Feeds every bar to a stream twice, first with a provisional high and then with the final one,
   and runs the batch analysis over the same arrays. The two results are compared by their bytes
   and by their stroke and segment counts, and the stream's series is printed only when all of it
   agrees. The exit status is 2 for bad arguments or an unreadable file, and 1 for a refused bar or
   a difference. */
int main(int argc, char** argv) {
    float *high, *low, *close, *marks, *line, *liveMarks, *liveLine;
    strokeseg_stream* stream = strokeseg_stream_new();
    strokeseg_lists* lists = NULL;
    int32_t bars, i;

    if (argc != 2 || !ReadPrices(argv[1], &high, &low, &close, &bars) || stream == NULL) {
        fprintf(stderr, "usage: consumer_analysis PRICES.csv\n");
        return 2;
    }
    /* The extra byte keeps the size above zero when the file has no bars: malloc(0) may return
       NULL, which the check below would take for a failed allocation. */
    marks = malloc((size_t)bars * sizeof(float) + 1);
    line = malloc((size_t)bars * sizeof(float) + 1);
    liveMarks = malloc((size_t)bars * sizeof(float) + 1);
    liveLine = malloc((size_t)bars * sizeof(float) + 1);
    if (marks == NULL || line == NULL || liveMarks == NULL || liveLine == NULL) return 1;
    for (i = 0; i < bars; ++i) {
        /* A high of 100 goes in as about 101 and is then corrected, so anything the stream kept
           from the provisional value would show up as a difference from the batch. */
        if (strokeseg_stream_append(stream, high[i] * 1.01f, low[i], close[i]) != STROKESEG_OK ||
            strokeseg_stream_update_last(stream, high[i], low[i], close[i]) != STROKESEG_OK) {
            fprintf(stderr, "consumer_analysis: the stream refused bar %d\n", (int)i);
            return 1;
        }
    }
    if (strokeseg_analyze(bars, high, low, close, marks, line, &lists) != STROKESEG_OK ||
        strokeseg_stream_series(stream, liveMarks, liveLine) != STROKESEG_OK ||
        memcmp(marks, liveMarks, (size_t)bars * sizeof(float)) != 0 ||
        memcmp(line, liveLine, (size_t)bars * sizeof(float)) != 0 ||
        strokeseg_lists_count(lists, STROKESEG_STROKE) !=
            strokeseg_stream_count(stream, STROKESEG_STROKE) ||
        strokeseg_lists_count(lists, STROKESEG_SEGMENT) !=
            strokeseg_stream_count(stream, STROKESEG_SEGMENT)) {
        fprintf(stderr, "consumer_analysis: the stream and the batch differ\n");
        return 1;
    }
    for (i = 0; i < bars; ++i) {
        printf("%d %.9g %.9g\n", (int)i, (double)liveMarks[i], (double)liveLine[i]);
    }
    strokeseg_lists_free(lists);
    strokeseg_stream_free(stream);
    free(high);
    free(low);
    free(close);
    free(marks);
    free(line);
    free(liveMarks);
    free(liveLine);
    return 0;
}
