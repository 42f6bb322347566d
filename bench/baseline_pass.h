// The yardstick of the benchmarks: a pass with the CalcFunc frame that reads
// inA, inB and inC once and writes out once, and nothing else.
#pragma once

#include <strokeseg/strokeseg.h>

#include <cstdint>

void STROKESEG_CDECL BaselinePass(int32_t dataLen, float* out, const float* inA, const float* inB,
                                  const float* inC);
