/* Strokes and segments of a price file, in C:
 *
 *   consumer_c PRICES.csv
 *
 * PRICES.csv has the header date,open,high,low,close,volume. Prints one line
 * per bar: bar, stroke mark, segment line. Fails when the function table
 * does not behave as the header describes. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strokeseg/strokeseg.h>

#include "read_prices.h"

int main(int argc, char** argv) {
    const FuncTableEntry* table = StrokesegFuncTable();
    const FuncTableEntry* again = table;
    CalcFunc strokes = StrokesegFindFunc(table, STROKESEG_CALC_STROKES);
    CalcFunc segments = StrokesegFindFunc(table, STROKESEG_CALC_SEGMENTS);
    float *high, *low, *close, *marks, *line;
    int32_t bars, i;

    if (table == NULL || strokes == NULL || segments == NULL || strokes == segments) {
        fprintf(stderr, "consumer_c: the function table lacks function 1 or 2\n");
        return 1;
    }
    if (RegisterTdxFunc(&again) != 0 || again != table || StrokesegFindFunc(table, 3) != NULL ||
        StrokesegFindFunc(NULL, 1) != NULL) {
        fprintf(stderr, "consumer_c: the function table helpers misbehave\n");
        return 1;
    }
    if (argc != 2 || !ReadPrices(argv[1], &high, &low, &close, &bars)) {
        fprintf(stderr, "usage: consumer_c PRICES.csv\n");
        return 2;
    }
    marks = malloc((size_t)bars * sizeof(float) + 1);
    line = malloc((size_t)bars * sizeof(float) + 1);
    if (marks == NULL || line == NULL) return 1;
    strokes(bars, marks, high, low, close);
    segments(bars, line, marks, NULL, NULL);
    for (i = 0; i < bars; ++i) printf("%d %.9g %.9g\n", (int)i, (double)marks[i], (double)line[i]);
    free(high);
    free(low);
    free(close);
    free(marks);
    free(line);
    return 0;
}
