// The toolkit of the Windows test host. Every check group is a plain function
// over a HostSetup that reports each failed expectation through Expect; the
// host prints the messages and exits non-zero when any group failed.
//
// To add a group: write `void CheckSomething(const HostSetup&, CheckLog*)`,
// declare it in host_checks.h and list it in kGroups in host_test_main.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostSetup {
    std::string dllPath;       // the plug-in under test, loaded by this path
    std::string referenceDir;  // outputs of the native build (reference_files.h)
};

struct CheckLog {
    std::string group;
    int failures = 0;
};

// Prints "FAIL <group>: <what>" and counts it unless ok; returns ok.
bool Expect(CheckLog* log, bool ok, const std::string& what);

// Prints a line of information under the group's name.
void Note(const CheckLog& log, const std::string& what);

// Empty when both series have the same length and the same bits everywhere;
// otherwise the first bar that differs, with both values.
std::string SeriesDifference(const std::vector<float>& actual, const std::vector<float>& expected);

// "0x" and eight hex digits.
std::string Hex32(uint32_t value);

// "0x" and two hex digits for each byte of a pointer.
std::string HexAddress(uintptr_t value);
