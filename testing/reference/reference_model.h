// A plain, literal model of both calculation functions: every rule written
// the obvious way, with no regard for speed. The library is tuned for speed;
// tests hold it to this model on random series.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<float> ReferenceStrokes(const std::vector<float>& high, const std::vector<float>& low,
                                    const std::vector<float>& third);
std::vector<float> ReferenceSegments(const std::vector<float>& marks);
