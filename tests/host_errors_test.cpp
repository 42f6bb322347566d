// The host emulator refuses every broken plug-in with a clear message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_loader.h"

#ifndef FAKE_PLUGIN_DIR
#error "FAKE_PLUGIN_DIR must name the folder of the broken plug-ins"
#endif

namespace host = strokeseg::host;

namespace {

// Loads plug-ins that must be refused and checks the error text, then loads the real library and
// asks it for a function number it does not have. Each load starts with a fresh LoadedPlugin, and
// its module must be null after a failed load as well as after unloading.
std::string LoadError(const std::string& path) {
    host::LoadedPlugin plugin;
    std::string error;
    EXPECT_FALSE(host::LoadPlugin(path, &plugin, &error));
    EXPECT_EQ(plugin.module, nullptr);
    return error;
}

TEST(PluginHost, RefusesBrokenLibraries) {
    const std::string dir = FAKE_PLUGIN_DIR "/";
    struct Case {
        std::string path;
        std::string message;
    };
    // Each case gets one step further than the one before it: no file, a file that is no library
    // (this source itself), no export, a zero return, a null slot and a table without an end.
    const std::vector<Case> cases = {
        {dir + "missing.so", "file not found"},
        {__FILE__, "not a loadable library"},
        {dir + "libfake_no_export.so", "no export RegisterTdxFunc"},
        {dir + "libfake_register_returns_zero.so", "RegisterTdxFunc returned 0"},
        {dir + "libfake_leaves_slot_null.so", "left the slot null"},
        {dir + "libfake_no_end_entry.so", "no all-zero end entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string error = LoadError(c.path);
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(PluginHost, UnknownFunctionNumberIsAnError) {
    host::LoadedPlugin plugin;
    std::string error;
    ASSERT_TRUE(host::LoadPlugin(STROKESEG_LIBRARY_PATH, &plugin, &error)) << error;
    EXPECT_EQ(plugin.entries, 2);
    // One variable serves as output and as all inputs. Its value of 5 must survive the refused
    // call, which shows that nothing was written.
    float out = 5.0f;
    EXPECT_FALSE(host::CallFunction(plugin, 3, 1, &out, &out, &out, &out, &error));
    EXPECT_EQ(error, "the plug-in has no function number 3");
    EXPECT_EQ(out, 5.0f);
    EXPECT_TRUE(
        host::CallFunction(plugin, STROKESEG_CALC_STROKES, 1, &out, &out, &out, &out, &error));
    host::UnloadPlugin(&plugin);
    EXPECT_EQ(plugin.module, nullptr);
}

}  // namespace
