// Inlining where the compiler's own choice costs: STROKESEG_INLINE for a
// function that runs once per item of one loop, which then keeps its
// registers from one item to the next instead of saving and restoring them
// at every call; STROKESEG_NOINLINE for the rare branch of a function that
// runs on every call, which then saves and restores fewer registers.
#pragma once

#if defined(__GNUC__)
#define STROKESEG_INLINE [[gnu::always_inline]] inline
#define STROKESEG_NOINLINE [[gnu::noinline]]
#elif defined(_MSC_VER)
#define STROKESEG_INLINE __forceinline
#define STROKESEG_NOINLINE __declspec(noinline)
#else
#define STROKESEG_INLINE inline
#define STROKESEG_NOINLINE
#endif
