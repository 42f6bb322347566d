// Plug-ins built wrong on purpose, one classic fault each, to show that the
// PE check refuses them. Exactly one of the macros is defined per fixture.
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
// Linked without -static: operator new comes from libstdc++-6.dll.
extern "C" __declspec(dllexport) int32_t RegisterTdxFunc(void** tableSlot) {
    int32_t* probe = new int32_t(*tableSlot == nullptr ? 1 : 0);
    const int32_t result = *probe;
    delete probe;
    return result;
}
#else
#error "define one FIXTURE_ macro"
#endif
