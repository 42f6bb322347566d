// Writes a .day file from known values and the result and the HTML chart that
// the native strokeseg gives for it, for the Windows build, whose
// strokeseg.exe must give the same result and the same page under Wine.
//
//   write_windows_reference FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "price_fixtures.h"
#include "tool_process.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_windows_reference FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::string day = folder + "/swing.day";
    const std::string csv = folder + "/swing.csv";
    {
        std::FILE* file = std::fopen(day.c_str(), "wb");
        const std::string bytes = DayBytes(SwingBars(300));
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
            std::fclose(file) != 0) {
            std::fprintf(stderr, "cannot write %s\n", day.c_str());
            return 1;
        }
    }
    const ToolRun run = RunTool({"analyze", day, "-o", csv, "--chart", folder + "/swing.html"});
    if (run.exitCode != 0) {
        std::fprintf(stderr, "strokeseg failed: %s", run.err.c_str());
        return 1;
    }
    std::printf("wrote %s and %s\n", day.c_str(), csv.c_str());
    return 0;
}
