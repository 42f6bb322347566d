#include "common/simd.h"

#if defined(STROKESEG_X86)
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

// The register state the system saves on a context switch (XCR0).
uint64_t SavedRegisterState() {
#if defined(_MSC_VER)
    return _xgetbv(0);
#else
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return static_cast<uint64_t>(high) << 32 | low;
#endif
}
#endif

}  // namespace

// Two cpuid leaves and one xgetbv. Every x86 processor the core runs on
// (SSE2) has leaf 1; one that reports AVX and OSXSAVE there has XSAVE and
// so leaf 13, and with it leaf 7: no leaf-0 query for the highest leaf is
// needed, which saves a third trap under a hypervisor.
bool CpuHasAvx2() noexcept {
#if defined(STROKESEG_X86)
    uint32_t regs[4];
    Cpuid(1, regs);
    const bool osSaves = (regs[2] >> 27) & 1u;  // OSXSAVE: xgetbv may be used
    const bool avx = (regs[2] >> 28) & 1u;
    if (!osSaves || !avx) return false;
    // The system must save both the SSE and the AVX halves of the registers.
    if ((SavedRegisterState() & 6u) != 6u) return false;
    Cpuid(7, regs);
    return (regs[1] >> 5) & 1u;
#else
    return false;
#endif
}

}  // namespace strokeseg
