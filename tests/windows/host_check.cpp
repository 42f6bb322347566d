/*
 * Records failed expectations and compares float series by bit pattern, not by value.
 * SeriesDifference turns the first mismatch into text, and an empty string means equal, so callers
 * hand its emptiness to Expect as the condition. Expect only counts and prints, so a group runs on
 * after a failure.
 */
#include "host_check.h"

#include <cstdio>
#include <cstring>

bool Expect(CheckLog* log, bool ok, const std::string& what) {
    if (!ok) {
        ++log->failures;
        std::printf("FAIL %s: %s\n", log->group.c_str(), what.c_str());
        // Flushed at once, so that the line is out even if a later check crashes the process.
        std::fflush(stdout);
    }
    return ok;
}

void Note(const CheckLog& log, const std::string& what) {
    std::printf("     %s: %s\n", log.group.c_str(), what.c_str());
}

namespace {

// Compared this way a NaN equals the same NaN, while 0.0 and -0.0 differ, unlike with ==.
uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string Describe(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g (%s)", static_cast<double>(value),
                  Hex32(Bits(value)).c_str());
    return text;
}

}  // namespace

std::string SeriesDifference(const std::vector<float>& actual, const std::vector<float>& expected) {
    if (actual.size() != expected.size()) {
        return std::to_string(actual.size()) + " bars where " + std::to_string(expected.size()) +
               " were expected";
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        if (Bits(actual[i]) != Bits(expected[i])) {
            return "bar " + std::to_string(i) + " is " + Describe(actual[i]) + ", expected " +
                   Describe(expected[i]);
        }
    }
    return "";
}

std::string Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

std::string HexAddress(uintptr_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llx", static_cast<int>(2 * sizeof value),
                  static_cast<unsigned long long>(value));
    return text;
}
