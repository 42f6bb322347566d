/* Reads the high, low and close columns of a price file with the header
 * date,open,high,low,close,volume, for the C consumers. */
#ifndef CONSUMER_READ_PRICES_H
#define CONSUMER_READ_PRICES_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* Fills three arrays that grow together, so one capacity serves them all and *bars is the number
   of rows stored. Returns 0 when the file cannot be opened or has no first line, otherwise 1, even
   without bars, when the arrays stay NULL. The caller frees them. */
static int ReadPrices(const char* path, float** high, float** low, float** close, int32_t* bars) {
    FILE* file = fopen(path, "r");
    char line[512];
    int32_t capacity = 0;
    *bars = 0;
    *high = *low = *close = NULL;
    if (file == NULL || fgets(line, sizeof line, file) == NULL) {
        if (file != NULL) fclose(file);
        return 0;
    }
    while (fgets(line, sizeof line, file) != NULL) {
        float h, l, c;
        /* sscanf does not count the two cells skipped with %*, so 3 means that high, low and close
           were all read. */
        if (sscanf(line, "%*[^,],%*[^,],%f,%f,%f", &h, &l, &c) != 3) continue;
        if (*bars == capacity) {
            capacity = capacity ? 2 * capacity : 256;
            *high = realloc(*high, (size_t)capacity * sizeof(float));
            *low = realloc(*low, (size_t)capacity * sizeof(float));
            *close = realloc(*close, (size_t)capacity * sizeof(float));
            if (*high == NULL || *low == NULL || *close == NULL) exit(1);
        }
        (*high)[*bars] = h;
        (*low)[*bars] = l;
        (*close)[*bars] = c;
        ++*bars;
    }
    fclose(file);
    return 1;
}

#endif
