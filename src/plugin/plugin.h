/* The contact between the plug-in and the terminal's formula engine: the
 * calling frame of every calculation function, the packed function table and
 * the one export that hands the table out. The declarations live in the
 * installed public header, so that the library and the programs that embed
 * it share one copy. */
#ifndef STROKESEG_PLUGIN_H
#define STROKESEG_PLUGIN_H

#include <strokeseg/strokeseg.h>

#endif
