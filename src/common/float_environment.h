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
// x87 (32-bit x86 only; on x86-64 every float operation is SSE): the core is
// built for SSE and has no x87 instruction, which the Windows tests check in
// the DLL's disassembly, so the x87 precision and rounding control change no
// result and are left as the host set them. What could still hurt is an
// unmasked x87 exception (several Windows runtimes run with 0x1332: invalid,
// divide-by-zero and overflow unmasked), should a stray x87 load of a
// signalling NaN ever creep in. So when the host unmasked any, the scope
// masks all six for the call and then restores the host's control word; and
// should an x87 flag have been raised meanwhile, it also puts back the
// host's status word (through the slow full environment store and load), so
// that no flag of the call is left pending under the host's unmasked
// exceptions. A host that masks them all pays one control-word read.
//
// Cost on the usual path: one MXCSR read and two writes, and on 32-bit x86
// one x87 control-word read.
#pragma once

#include <cstdint>

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#define STROKESEG_FLOAT_ENVIRONMENT_SSE 1
#endif
#if defined(__i386__) || defined(_M_IX86)
#define STROKESEG_FLOAT_ENVIRONMENT_X87 1
#endif

#if defined(_MSC_VER) && defined(STROKESEG_FLOAT_ENVIRONMENT_SSE)
#include <xmmintrin.h>
#endif

namespace strokeseg {

// Every SSE exception masked, round to nearest, no FTZ and no DAZ, no flags.
inline constexpr uint32_t kDefaultMxcsr = 0x1F80;
// The status-word bits that belong to the caller: the six exception flags,
// stack fault, error summary and busy.
inline constexpr uint16_t kX87StatusFlags = 0x80FF;
// The six exception masks of the x87 control word.
inline constexpr uint16_t kX87ExceptionMasks = 0x003F;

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

#if defined(STROKESEG_FLOAT_ENVIRONMENT_X87)
inline uint16_t ReadX87Control() {
    uint16_t control;
#if !defined(_MSC_VER)
    __asm__ __volatile__("fnstcw %0" : "=m"(control));
#else
    // clang-format off
    __asm fnstcw control
    // clang-format on
#endif
    return control;
}

// Loads control with every exception masked; returns the status word as it
// was.
inline uint16_t MaskX87Exceptions(uint16_t control) {
    uint16_t status;
    uint16_t masked = static_cast<uint16_t>(control | kX87ExceptionMasks);
#if !defined(_MSC_VER)
    __asm__ __volatile__("fnstsw %0\n\tfldcw %1" : "=m"(status) : "m"(masked) : "memory");
#else
    // clang-format off
    __asm fnstsw status
    __asm fldcw masked
    // clang-format on
#endif
    return status;
}

// Loads control as the control word and the caller's flags of status into
// the status word, keeping the rest of the x87 environment as it is now.
inline void RestoreX87Environment(uint16_t control, uint16_t status) {
    // The 28-byte environment of 32-bit protected mode: the control word at
    // byte 0, the status word at byte 4.
    uint16_t environment[14];
#if !defined(_MSC_VER)
    __asm__ __volatile__("fnstenv %0" : "=m"(environment));
#else
    // clang-format off
    __asm fnstenv environment
    // clang-format on
#endif
    environment[0] = control;
    environment[2] =
        static_cast<uint16_t>((environment[2] & ~kX87StatusFlags) | (status & kX87StatusFlags));
#if !defined(_MSC_VER)
    __asm__ __volatile__("fldenv %0" : : "m"(environment) : "memory");
#else
    // clang-format off
    __asm fldenv environment
    // clang-format on
#endif
}

// Loads control as the control word; when an exception flag was raised since
// status was read, puts the flags of status back as well.
inline void RestoreX87(uint16_t control, uint16_t status) {
    uint16_t now;
#if !defined(_MSC_VER)
    __asm__ __volatile__("fnstsw %0" : "=m"(now));
#else
    // clang-format off
    __asm fnstsw now
    // clang-format on
#endif
    if (((now ^ status) & kX87StatusFlags) != 0) {
        RestoreX87Environment(control, status);
        return;
    }
#if !defined(_MSC_VER)
    __asm__ __volatile__("fldcw %0" : : "m"(control) : "memory");
#else
    // clang-format off
    __asm fldcw control
    // clang-format on
#endif
}

#endif

class FloatEnvironmentScope {
  public:
    FloatEnvironmentScope() {
#if defined(STROKESEG_FLOAT_ENVIRONMENT_X87)
        x87Control_ = ReadX87Control();
        x87Masked_ = (x87Control_ & kX87ExceptionMasks) != kX87ExceptionMasks;
        if (x87Masked_) x87Status_ = MaskX87Exceptions(x87Control_);
#endif
#if defined(STROKESEG_FLOAT_ENVIRONMENT_SSE)
        mxcsr_ = ReadMxcsr();
        WriteMxcsr(kDefaultMxcsr);
#endif
    }

    ~FloatEnvironmentScope() {
#if defined(STROKESEG_FLOAT_ENVIRONMENT_SSE)
        WriteMxcsr(mxcsr_);
#endif
#if defined(STROKESEG_FLOAT_ENVIRONMENT_X87)
        if (x87Masked_) RestoreX87(x87Control_, x87Status_);
#endif
    }

    FloatEnvironmentScope(const FloatEnvironmentScope&) = delete;
    FloatEnvironmentScope& operator=(const FloatEnvironmentScope&) = delete;

  private:
#if defined(STROKESEG_FLOAT_ENVIRONMENT_SSE)
    uint32_t mxcsr_ = 0;
#endif
#if defined(STROKESEG_FLOAT_ENVIRONMENT_X87)
    uint16_t x87Control_ = 0;
    uint16_t x87Status_ = 0;
    bool x87Masked_ = false;
#endif
};

}  // namespace strokeseg
