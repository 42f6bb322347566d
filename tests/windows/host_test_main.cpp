// host_test: the Windows test host. Loads the plug-in DLL the way the
// terminal does and runs check groups against it; exits 1 when any check
// failed, 2 on a usage error.
//
//   host_test DLL REFERENCE_DIR [GROUP...]    no GROUP: every group
#include <cstdio>
#include <cstring>
#include <exception>

#include "host_checks.h"

namespace {

struct CheckGroup {
    const char* name;
    void (*run)(const HostSetup&, CheckLog*);
};

const CheckGroup kGroups[] = {
    {"dllmain", &CheckDllMainAcceptsEverything},
    {"slots", &CheckSlotSemantics},
    {"table", &CheckTableBytes},
    {"stack", &CheckCallerPopsArguments},
    {"cases", &CheckCaseTable},
    {"prices", &CheckSamplePricesMatchNative},
    {"threads", &CheckConcurrentCalls},
    {"reload", &CheckFreeAndReload},
    {"guards", &CheckGuardPages},
    {"fenv", &CheckHostFloatStates},
    {"paths", &CheckStrokePaths},
};

const CheckGroup* FindGroup(const char* name) {
    for (const CheckGroup& g : kGroups) {
        if (std::strcmp(g.name, name) == 0) return &g;
    }
    return nullptr;
}

// Runs one group; an exception from a helper counts as a failure.
int RunGroup(const CheckGroup& group, const HostSetup& setup) {
    CheckLog log;
    log.group = group.name;
    try {
        group.run(setup, &log);
    } catch (const std::exception& error) {
        Expect(&log, false, std::string("stopped by an exception: ") + error.what());
    }
    std::printf("%s %s\n", log.failures == 0 ? "  ok" : "FAIL", group.name);
    std::fflush(stdout);
    return log.failures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: host_test DLL REFERENCE_DIR [GROUP...]\ngroups:");
        for (const CheckGroup& g : kGroups) std::fprintf(stderr, " %s", g.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    const HostSetup setup{argv[1], argv[2]};
    std::vector<const CheckGroup*> chosen;
    for (int i = 3; i < argc; ++i) {
        const CheckGroup* group = FindGroup(argv[i]);
        if (group == nullptr) {
            std::fprintf(stderr, "host_test: no check group %s\n", argv[i]);
            return 2;
        }
        chosen.push_back(group);
    }
    if (chosen.empty()) {
        for (const CheckGroup& g : kGroups) chosen.push_back(&g);
    }
    int failures = 0;
    for (const CheckGroup* group : chosen) failures += RunGroup(*group, setup);
    if (failures > 0) std::printf("%d failed checks\n", failures);
    return failures == 0 ? 0 : 1;
}
