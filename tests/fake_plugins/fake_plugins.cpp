// Broken plug-ins for the host emulator's error paths. Each is built as its
// own library with one of these macros defined.
#include <strokeseg/strokeseg.h>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(FAKE_REGISTER_RETURNS_ZERO)
FAKE_EXPORT int32_t RegisterTdxFunc(const FuncTableEntry**) { return 0; }
#elif defined(FAKE_LEAVES_SLOT_NULL)
FAKE_EXPORT int32_t RegisterTdxFunc(const FuncTableEntry**) { return 1; }
#elif defined(FAKE_NO_END_ENTRY)
namespace {
void STROKESEG_CDECL Nothing(int32_t, float*, const float*, const float*, const float*) {}
// Longer than any table a walk reads to find the end entry.
FuncTableEntry endless[STROKESEG_MAX_TABLE_ENTRIES + 8];
}  // namespace
FAKE_EXPORT int32_t RegisterTdxFunc(const FuncTableEntry** slot) {
    for (auto& entry : endless) entry = FuncTableEntry{7, &Nothing};
    *slot = endless;
    return 1;
}
#elif defined(FAKE_HIGHS_AS_STROKES)
// Working functions whose series no real library gives: function 1 copies
// the highs, function 2 writes zeros.
namespace {
void STROKESEG_CDECL Highs(int32_t dataLen, float* out, const float* inA, const float*,
                           const float*) {
    for (int32_t i = 0; i < dataLen; ++i) out[i] = inA[i];
}
void STROKESEG_CDECL Zeros(int32_t dataLen, float* out, const float*, const float*, const float*) {
    for (int32_t i = 0; i < dataLen; ++i) out[i] = 0.0f;
}
const FuncTableEntry table[] = {{1, &Highs}, {2, &Zeros}, {0, nullptr}};
}  // namespace
FAKE_EXPORT int32_t RegisterTdxFunc(const FuncTableEntry** slot) {
    *slot = table;
    return 1;
}
#elif defined(FAKE_NO_EXPORT)
FAKE_EXPORT int32_t SomethingElse() { return 1; }
#endif
