// Plug-ins built wrong on purpose, one classic fault each, to show that the
// PE check and the x87 check refuse them. Exactly one of the macros is defined per fixture.
#include <cstdint>

#if defined(FIXTURE_STDCALL_EXPORT)
// stdcall: MinGW exports the decorated name RegisterTdxFunc@4.
extern "C" __declspec(dllexport) int32_t __stdcall RegisterTdxFunc(void** tableSlot) {
    return *tableSlot == nullptr ? 1 : 0;
}
#elif defined(FIXTURE_EXPORT_ALL)
// Nothing marked dllexport: MinGW then exports every global function.
extern "C" int32_t CalcSomething(int32_t value) { return value + 1; }
extern "C" int32_t RegisterTdxFunc(void** tableSlot) { return *tableSlot == nullptr ? 1 : 0; }
#elif defined(FIXTURE_SHARED_RUNTIME)
// Linked without -static: operator new comes from libstdc++-6.dll. The
// pointer escapes, so that the compiler cannot drop the allocation.
int32_t* volatile escaped = nullptr;
extern "C" __declspec(dllexport) int32_t RegisterTdxFunc(void** tableSlot) {
    escaped = new int32_t(*tableSlot == nullptr ? 1 : 0);
    const int32_t result = *escaped;
    delete escaped;
    return result;
}
#elif defined(FIXTURE_X87_FLOAT_RETURN)
// On 32-bit x86 a float returned by a function that is not inlined comes back
// in the x87 register st(0), even with SSE float math. x86-64 returns it in
// xmm0, but a long double is worked in the x87 unit there too.
namespace strokeseg {
#if defined(__x86_64__)
using Wide = long double;
#else
using Wide = float;
#endif
__attribute__((noinline)) Wide Larger(Wide a, Wide b) { return a > b ? a : b; }
}  // namespace strokeseg
extern "C" __declspec(dllexport) int32_t RegisterTdxFunc(void** tableSlot) {
    const float bit = static_cast<float>(reinterpret_cast<uintptr_t>(*tableSlot) & 1);
    return strokeseg::Larger(bit, 0.5f) > 0.5f || *tableSlot != nullptr ? 0 : 1;
}
#else
#error "define one FIXTURE_ macro"
#endif
