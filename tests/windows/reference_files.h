// The outputs that the native build writes for every sample price history and
// the Windows build must match bit for bit: one file per history and function,
// holding one 32-bit float per bar in x86 byte order (little-endian).
#pragma once

#include <string>
#include <vector>

// DIR/<name of the CSV without extension>.<function>.f32, function being
// "strokes" or "segments".
std::string ReferencePath(const std::string& dir, const std::string& csvPath,
                          const std::string& function);

bool WriteFloats(const std::string& path, const std::vector<float>& values);

// False when the file cannot be read or its size is no whole number of floats.
bool ReadFloats(const std::string& path, std::vector<float>* values);
