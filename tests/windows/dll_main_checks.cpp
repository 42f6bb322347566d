#include <windows.h>

#include <cstdint>

#include "host_checks.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID);

// The entry point the DLL is linked with, compiled into this host so that it
// can be called with every reason code and arbitrary arguments; the loader
// calls the DLL's own copy on every LoadLibrary, thread start and FreeLibrary
// of the other groups.
void CheckDllMainAcceptsEverything(const HostSetup&, CheckLog* log) {
    const DWORD reasons[] = {DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH, DLL_THREAD_ATTACH,
                             DLL_THREAD_DETACH, 0x7fffffff};
    const HINSTANCE modules[] = {nullptr, GetModuleHandleA(nullptr),
                                 reinterpret_cast<HINSTANCE>(std::uintptr_t{0xdeadbeef})};
    void* const reserved[] = {nullptr, reinterpret_cast<void*>(std::uintptr_t{1})};
    for (DWORD reason : reasons) {
        for (HINSTANCE module : modules) {
            for (void* value : reserved) {
                Expect(log, DllMain(module, reason, value) == TRUE,
                       "DllMain returned FALSE for reason " + Hex32(reason));
            }
        }
    }
}
