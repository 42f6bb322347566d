// Series placed in their own pages with inaccessible pages on both sides, so
// that any access outside the series faults at once (mmap and mprotect here,
// VirtualAlloc and VirtualProtect on Windows).
//
// A series lies flush against the page after it or the page before it; the
// rest of its pages is filled with a canary byte, so that a stray write on
// the far side shows as well.
#pragma once

#include <cstddef>
#include <vector>

enum class Flush { AgainstEnd, AgainstStart };

enum class Access {
    ReadWrite,  // an out series
    ReadOnly,   // an input: any write faults
    None,       // an input that must not be touched at all
};

struct GuardedSeries {
    GuardedSeries(const std::vector<float>& values, Flush flush, Access access);
    // count floats, each holding fill.
    GuardedSeries(size_t count, float fill, Flush flush, Access access);
    ~GuardedSeries();
    GuardedSeries(const GuardedSeries&) = delete;
    GuardedSeries& operator=(const GuardedSeries&) = delete;

    float* data() const { return series; }
    std::vector<float> Values() const;  // readable series only
    bool CanaryIntact() const;          // readable series only

    char* mapping = nullptr;  // guard page, the series' pages, guard page
    size_t mappingBytes = 0;
    char* pages = nullptr;  // the series' own pages
    size_t pagesBytes = 0;
    float* series = nullptr;
    size_t count = 0;
    Access access;
};

// On a fault, names the guarded series and the bar that was hit before the
// fault takes its usual course (a sanitizer's report, or the end of the
// program). Installs itself once; later calls do nothing.
void InstallGuardFaultReport();
