// Which vector instructions the core may use.
//
// SSE2 is part of every x86-64 target and of the 32-bit builds, which are
// compiled for it (-msse2, MSVC /arch:SSE2): where STROKESEG_HAS_SSE2 is set
// the core uses SSE2 without asking. AVX2 is chosen at run time, by
// CpuHasAvx2, and lives in translation units of its own.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define STROKESEG_HAS_SSE2 1
#endif

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#define STROKESEG_X86 1
#endif

namespace strokeseg {

// True when the processor has AVX2 and the system saves the 256-bit
// registers. Asked afresh on every call, since the plug-in keeps no state
// between calls: of the system where it keeps the answer (Windows 10 on,
// glibc), else of the processor.
bool CpuHasAvx2() noexcept;

// The processor's own answer, by cpuid and xgetbv.
bool ProcessorReportsAvx2() noexcept;

// The system's record of it: glibc's, or Windows' from Windows 10 on; false
// where the system keeps none.
bool SystemReportsAvx2() noexcept;

}  // namespace strokeseg
