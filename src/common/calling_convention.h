// STROKESEG_CDECL, the calling convention of every calculation function: the
// public header states it once, for the core, the plug-in and the programs
// that load it.
#pragma once

#include <strokeseg/strokeseg.h>
