#include "common/simd.h"

#if defined(STROKESEG_X86)
#if defined(_WIN32)
#include <windows.h>
#elif defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
#if defined(__clang__)
// The header is C: it names C's _Bool, which clang++ does not know.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#define STROKESEG_GLIBC_CPU_FEATURES 1
#endif
#endif
#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

#include <cstdint>

namespace strokeseg {

namespace {

#if defined(STROKESEG_X86)
// Registers eax, ebx, ecx, edx of cpuid leaf `leaf`, subleaf 0.
void Cpuid(uint32_t leaf, uint32_t regs[4]) {
#if defined(_MSC_VER)
    int info[4];
    __cpuidex(info, static_cast<int>(leaf), 0);
    for (int i = 0; i < 4; ++i) regs[i] = static_cast<uint32_t>(info[i]);
#else
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, 0, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
#endif
}

// The register state the system saves on a context switch (XCR0): both the
// SSE and the AVX halves of the registers.
bool SystemSavesAvxState() {
#if defined(_MSC_VER)
    const uint64_t saved = _xgetbv(0);
#else
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    const uint64_t saved = static_cast<uint64_t>(high) << 32 | low;
#endif
    return (saved & 6u) == 6u;
}

#endif

}  // namespace

// Two cpuid leaves and one xgetbv. Every x86 processor the core runs on
// (SSE2) has leaf 1; one that reports AVX and OSXSAVE there has XSAVE and
// so leaf 13, and with it leaf 7: no leaf-0 query for the highest leaf is
// needed, which saves a third trap under a hypervisor.
bool ProcessorReportsAvx2() noexcept {
#if defined(STROKESEG_X86)
    uint32_t regs[4];
    Cpuid(1, regs);
    const bool osSaves = (regs[2] >> 27) & 1u;  // OSXSAVE: xgetbv may be used
    const bool avx = (regs[2] >> 28) & 1u;
    if (!osSaves || !avx || !SystemSavesAvxState()) return false;
    Cpuid(7, regs);
    return (regs[1] >> 5) & 1u;
#else
    return false;
#endif
}

// The system asked the processor once, when it started, and reading its
// answer costs nanoseconds.
bool SystemReportsAvx2() noexcept {
#if defined(STROKESEG_X86) && defined(_WIN32)
    // Windows keeps the processor's features in memory that every process
    // can read; with XSAVE enabled by the system, xgetbv may be used.
    constexpr DWORD kAvx2Available = 40;  // PF_AVX2_INSTRUCTIONS_AVAILABLE
    return IsProcessorFeaturePresent(kAvx2Available) &&
           IsProcessorFeaturePresent(PF_XSAVE_ENABLED) && SystemSavesAvxState();
#elif defined(STROKESEG_GLIBC_CPU_FEATURES)
    return CPU_FEATURE_ACTIVE(AVX2);
#else
    return false;
#endif
}

// Each cpuid is a trap into the hypervisor (over a microsecond) in a virtual
// machine: the processor is asked only where the system has no answer.
bool CpuHasAvx2() noexcept {
#if defined(STROKESEG_X86) && defined(_WIN32)
    // Systems before Windows 10 do not know AVX2's entry and say no.
    return SystemReportsAvx2() || ProcessorReportsAvx2();
#elif defined(STROKESEG_GLIBC_CPU_FEATURES)
    return SystemReportsAvx2();
#else
    return ProcessorReportsAvx2();
#endif
}

}  // namespace strokeseg
