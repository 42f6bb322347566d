// Broken plug-ins for the host emulator's error paths. Each is built as its
// own library with one of these macros defined.
#include "plugin/plugin.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

static void STROKESEG_CDECL Nothing(int32_t, float*, const float*, const float*, const float*) {}

#if defined(FAKE_REGISTER_RETURNS_ZERO)
FAKE_EXPORT int32_t RegisterTdxFunc(const FuncTableEntry**) { return 0; }
#elif defined(FAKE_LEAVES_SLOT_NULL)
FAKE_EXPORT int32_t RegisterTdxFunc(const FuncTableEntry**) { return 1; }
#elif defined(FAKE_NO_END_ENTRY)
static FuncTableEntry endless[1024 + 8];
FAKE_EXPORT int32_t RegisterTdxFunc(const FuncTableEntry** slot) {
    for (auto& entry : endless) entry = FuncTableEntry{7, &Nothing};
    *slot = endless;
    return 1;
}
#elif defined(FAKE_NO_EXPORT)
FAKE_EXPORT int32_t SomethingElse() { return 1; }
#endif
