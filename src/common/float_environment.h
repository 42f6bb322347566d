// The floating-point state of a calculation call.
//
// The plug-in runs inside a host whose control registers it does not own. A
// host that unmasks the invalid-operation exception would trap on the first
// ordered compare with a NaN bar; one that rounds toward zero or flushes
// denormals to zero would change the last bit of the segment line. Each
// calculation function therefore opens a FloatEnvironmentScope: on entry it
// saves the caller's state and loads the IEEE default (every exception
// masked, round to nearest, no flush-to-zero, no denormals-are-zero, no
// flags); on every return it puts back exactly what the caller had.
//
// Sticky flags: the caller gets back its own flags, and none of those that
// the call raised. The call raises invalid on every ordered compare with a
// NaN and inexact on most line values; those flags describe the plug-in's
// internals, not the caller's arithmetic, and a host that tests its flags
// after its own work must not see them change because a formula ran.
//
// x87 (32-bit x86): the scope leaves the x87 control and status words alone.
// The core is built for SSE and has no x87 instruction at all, which the
// Windows tests check in the DLL's disassembly, so the host's x87 precision,
// rounding and exception masks cannot reach a result or raise a trap, and
// the call raises no x87 flag. Masking x87 exceptions for the call would
// cost more than the whole of a short call: where a host unmasked them (as
// several Windows runtimes do, with 0x1332), a control-word load that
// changes the masks and the one that restores them took 150 to 170 ns
// together on an AMD EPYC, natively and under Wine.
//
// Cost: one MXCSR read and two writes.
#pragma once

#include <cstdint>

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#define STROKESEG_FLOAT_ENVIRONMENT_SSE 1
#endif

#if defined(_MSC_VER) && defined(STROKESEG_FLOAT_ENVIRONMENT_SSE)
#include <xmmintrin.h>
#endif

namespace strokeseg {

// Every SSE exception masked, round to nearest, no FTZ and no DAZ, no flags.
inline constexpr uint32_t kDefaultMxcsr = 0x1F80;

#if defined(STROKESEG_FLOAT_ENVIRONMENT_SSE)
inline uint32_t ReadMxcsr() {
#if defined(_MSC_VER)
    return _mm_getcsr();
#else
    uint32_t value;
    __asm__ __volatile__("stmxcsr %0" : "=m"(value));
    return value;
#endif
}

// The memory clobber keeps the compiler from moving loads and stores of
// series values across the switch.
inline void WriteMxcsr(uint32_t value) {
#if defined(_MSC_VER)
    _mm_setcsr(value);
#else
    __asm__ __volatile__("ldmxcsr %0" : : "m"(value) : "memory");
#endif
}
#endif

class FloatEnvironmentScope {
  public:
    FloatEnvironmentScope() {
#if defined(STROKESEG_FLOAT_ENVIRONMENT_SSE)
        mxcsr_ = ReadMxcsr();
        WriteMxcsr(kDefaultMxcsr);
#endif
    }

    ~FloatEnvironmentScope() {
#if defined(STROKESEG_FLOAT_ENVIRONMENT_SSE)
        WriteMxcsr(mxcsr_);
#endif
    }

    FloatEnvironmentScope(const FloatEnvironmentScope&) = delete;
    FloatEnvironmentScope& operator=(const FloatEnvironmentScope&) = delete;

  private:
#if defined(STROKESEG_FLOAT_ENVIRONMENT_SSE)
    uint32_t mxcsr_ = 0;
#endif
};

}  // namespace strokeseg
