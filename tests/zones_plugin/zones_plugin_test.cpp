// The companion plug-in, loaded as the terminal loads it: its table, and
// each function's output, the library's zones painted over the bars, bit for
// bit, whatever out held, with the host's floating-point state kept.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "plugin_loader.h"
#include "strokeseg/analysis.h"
#include "support/sanitized.h"
#include "support/series_match.h"
#include "zone_plugin_series.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

struct Loaded {
    strokeseg::host::LoadedPlugin plugin;
    Loaded() {
        std::string error;
        EXPECT_TRUE(strokeseg::host::LoadPlugin(STROKESEG_ZONES_PLUGIN, &plugin, &error)) << error;
    }
    ~Loaded() { strokeseg::host::UnloadPlugin(&plugin); }
};

struct Function {
    uint16_t number;
    int32_t level;
    float strokeseg_zone::*bound;
};

const Function kFunctions[] = {
    {1, STROKESEG_STROKE, &strokeseg_zone::zg},
    {2, STROKESEG_STROKE, &strokeseg_zone::zd},
    {3, STROKESEG_SEGMENT, &strokeseg_zone::zg},
    {4, STROKESEG_SEGMENT, &strokeseg_zone::zd},
};

std::vector<strokeseg_zone> LibraryZones(const ZoneSeries& s, int32_t level) {
    strokeseg_lists* lists = nullptr;
    EXPECT_EQ(strokeseg_analyze(static_cast<int32_t>(s.high.size()), s.high.data(), s.low.data(),
                                s.third.data(), nullptr, nullptr, &lists),
              STROKESEG_OK);
    const strokeseg_zone* z = strokeseg_lists_zones(lists, level);
    std::vector<strokeseg_zone> zones(z, z + strokeseg_lists_zone_count(lists, level));
    strokeseg_lists_free(lists);
    return zones;
}

// On each bar the bound of the last zone that covers it (an open one
// through the last bar), 0 where none does.
std::vector<float> Painted(const std::vector<strokeseg_zone>& zones, float strokeseg_zone::*bound,
                           size_t bars) {
    std::vector<float> out(bars, 0.0f);
    for (size_t t = 0; t < bars; ++t) {
        for (const strokeseg_zone& z : zones) {
            const auto last = z.ended != 0 ? static_cast<size_t>(z.lastBar) : bars - 1;
            if (static_cast<size_t>(z.firstBar) <= t && t <= last) out[t] = z.*bound;
        }
    }
    return out;
}

TEST(ZonesPlugin, HandsOutItsTableOfFourFunctions) {
    Loaded loaded;
    ASSERT_EQ(loaded.plugin.entries, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(loaded.plugin.table[i].funcNumber, i + 1);
    using Register = int32_t (*)(const FuncTableEntry**);
    const auto reg = reinterpret_cast<Register>(dlsym(loaded.plugin.module, "RegisterTdxFunc"));
    ASSERT_NE(reg, nullptr);
    const FuncTableEntry* slot = nullptr;
    EXPECT_EQ(reg(&slot), 1);
    EXPECT_EQ(slot, loaded.plugin.table);
    EXPECT_EQ(reg(&slot), 0);
    EXPECT_EQ(slot, loaded.plugin.table);
}

TEST(ZonesPlugin, EachFunctionPaintsTheLibrarysZones) {
    Loaded loaded;
    int shared = 0;
    for (const ZoneSeries& s : ZonePluginSeries()) {
        SCOPED_TRACE(s.name);
        const auto bars = static_cast<int32_t>(s.high.size());
        for (const Function& f : kFunctions) {
            const std::vector<strokeseg_zone> zones = LibraryZones(s, f.level);
            // Whatever out held before the call.
            std::vector<float> out(s.high.size(), std::numeric_limits<float>::quiet_NaN());
            std::string error;
            ASSERT_TRUE(strokeseg::host::CallFunction(loaded.plugin, f.number, bars, out.data(),
                                                      s.high.data(), s.low.data(), s.third.data(),
                                                      &error));
            EXPECT_TRUE(SeriesEqual(out, Painted(zones, f.bound, s.high.size())))
                << "function " << f.number;
            for (size_t k = 1; k < zones.size(); ++k) {
                shared += zones[k].firstBar == zones[k - 1].lastBar &&
                          !SameBits(zones[k].*f.bound, zones[k - 1].*f.bound);
            }
        }
    }
    // Bars where two zones meet and the later holds it were among them.
    EXPECT_GT(shared, 0);
}

const ZoneSeries& Named(const std::string& name) {
    static const std::vector<ZoneSeries> series = ZonePluginSeries();
    return *std::find_if(series.begin(), series.end(),
                         [&](const ZoneSeries& s) { return s.name == name; });
}

// The edge series show what they are named for, so that the comparison above
// covers those edges.
TEST(ZonesPlugin, EdgeSeriesHoldTheirEdges) {
    const struct {
        const char* name;
        int32_t points;
    } kNoZone[] = {
        {"one bar", 0}, {"two bars", 0}, {"flat", 0}, {"one endpoint", 1}, {"two endpoints", 2}};
    for (const auto& c : kNoZone) {
        const ZoneSeries& s = Named(c.name);
        strokeseg_lists* lists = nullptr;
        ASSERT_EQ(strokeseg_analyze(static_cast<int32_t>(s.high.size()), s.high.data(),
                                    s.low.data(), s.third.data(), nullptr, nullptr, &lists),
                  STROKESEG_OK);
        EXPECT_EQ(strokeseg_lists_count(lists, STROKESEG_STROKE), c.points) << c.name;
        strokeseg_lists_free(lists);
        EXPECT_TRUE(LibraryZones(s, STROKESEG_STROKE).empty()) << c.name;
    }
    const std::vector<strokeseg_zone> open = LibraryZones(Named("open zone"), STROKESEG_STROKE);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].ended, 0);
    const std::vector<strokeseg_zone> zero = LibraryZones(Named("bottoms at +0"), STROKESEG_STROKE);
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_TRUE(SameBits(zero[0].zd, 0.0f));
    EXPECT_EQ(LibraryZones(Named("negative prices"), STROKESEG_STROKE).size(), 1u);
    // No endpoint falls on the NaN bar, and the zone goes on over it.
    const std::vector<strokeseg_zone> nan = LibraryZones(Named("NaN top"), STROKESEG_STROKE);
    ASSERT_EQ(nan.size(), 1u);
    EXPECT_LT(nan[0].firstBar, 30);
    EXPECT_GT(nan[0].lastBar, 30);
    const std::vector<strokeseg_zone> two =
        LibraryZones(Named("two zones sharing a point"), STROKESEG_STROKE);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].firstBar, two[0].lastBar);
}

TEST(ZonesPlugin, NoBarsNothingWritten) {
    Loaded loaded;
    const float bar[] = {1.0f};
    for (const Function& f : kFunctions) {
        for (const int32_t bars : {0, -1}) {
            float out = 7.0f;
            std::string error;
            ASSERT_TRUE(strokeseg::host::CallFunction(loaded.plugin, f.number, bars, &out, bar, bar,
                                                      bar, &error));
            EXPECT_EQ(out, 7.0f);
        }
    }
}

#if defined(__linux__)

// The address space that this process holds.
long long AddressSpaceInUse() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    long long pages = 0;
    if (statm == nullptr || std::fscanf(statm, "%lld", &pages) != 1) pages = -1;
    if (statm != nullptr) std::fclose(statm);
    return pages * sysconf(_SC_PAGESIZE);
}

// A call that cannot get its tables, the first (the bars') or a later one
// (the lists'), returns with out as it was.
TEST(ZonesPlugin, WithoutMemoryOutIsLeftAlone) {
    if (kSanitized) GTEST_SKIP() << "no address-space limit under a sanitizer";
    Loaded loaded;
    const ZoneSeries& wave = Named("open zone");
    const size_t bars = size_t{1} << 22;
    std::vector<float> high(bars), low(bars), third(bars);
    for (size_t i = 0; i < bars; ++i) {
        high[i] = wave.high[i % 60];
        low[i] = wave.low[i % 60];
        third[i] = wave.third[i % 60];
    }
    // Room for none of the tables, or for the bars' table alone (16 MiB of
    // function 1's output at the segment level; the lists take more).
    for (const long long room : {0LL, 24LL << 20}) {
        for (const Function& f : kFunctions) {
            std::vector<float> out(bars, 7.0f);
            const CalcFunc call = strokeseg::host::FindFunction(loaded.plugin, f.number);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const rlimit limit{static_cast<rlim_t>(AddressSpaceInUse() + room), RLIM_INFINITY};
                if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
                call(static_cast<int32_t>(bars), out.data(), high.data(), low.data(), third.data());
                const bool untouched =
                    std::all_of(out.begin(), out.end(), [](float v) { return SameBits(v, 7.0f); });
                _exit(untouched ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "function " << f.number << ", room " << room;
        }
    }
    // With the memory it needs, the same call paints its bands.
    std::vector<float> out(bars, 7.0f);
    strokeseg::host::FindFunction(loaded.plugin, 1)(static_cast<int32_t>(bars), out.data(),
                                                    high.data(), low.data(), third.data());
    EXPECT_TRUE(SameBits(out[bars - 1], LibraryZones(wave, STROKESEG_STROKE)[0].zg));
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// A host's own SSE state (traps unmasked, toward zero, flush-to-zero and
// denormals-are-zero, sticky flags) gives the default answer and comes back
// as it was.
TEST(ZonesPlugin, KeepsTheHostsFloatState) {
    Loaded loaded;
    for (const ZoneSeries& s : ZonePluginSeries()) {
        if (s.name.rfind("grid", 0) != 0) continue;
        SCOPED_TRACE(s.name);
        const auto bars = static_cast<int32_t>(s.high.size());
        for (const Function& f : kFunctions) {
            std::vector<float> expected(s.high.size()), out(s.high.size());
            std::string error;
            ASSERT_TRUE(strokeseg::host::CallFunction(loaded.plugin, f.number, bars,
                                                      expected.data(), s.high.data(), s.low.data(),
                                                      s.third.data(), &error));
            for (const uint32_t state : {0x0000u, 0xFFC0u, 0x193Fu}) {
                _mm_setcsr(state);
                CalcFunc call = strokeseg::host::FindFunction(loaded.plugin, f.number);
                call(bars, out.data(), s.high.data(), s.low.data(), s.third.data());
                const uint32_t after = _mm_getcsr();
                _mm_setcsr(0x1F80);
                EXPECT_EQ(after, state);
                EXPECT_TRUE(SeriesEqual(out, expected)) << "function " << f.number;
            }
        }
    }
}
#endif

}  // namespace
