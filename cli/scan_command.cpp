#include "scan_command.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <new>
#include <set>
#include <system_error>
#include <thread>

#include "exit_codes.h"
#include "file_bytes.h"
#include "history_command.h"
#include "native_path.h"
#include "output_file.h"
#include "price_analysis.h"
#include "price_file.h"
#include "progress_bar.h"
#include "result_formats.h"
#include "scan_summary.h"
#include "usable_cores.h"

namespace strokeseg::cli {

namespace fs = std::filesystem;
using readers::PathOf;
using readers::Utf8Name;

namespace {

// Price files that scan takes, by their extension. A .txt file (the
// terminal's text export) that turns out to hold no price columns is a
// note, skipped, rather than a price file that failed.
bool IsScannedName(const fs::path& path) {
    readers::PriceFormat format;
    return readers::PriceFormatFromName(Utf8Name(path), &format);
}

// A result that strokeseg wrote (by its header line): analysing it again
// would count a history twice.
bool IsResultOfThisTool(std::string_view bytes) {
    const std::string_view line = bytes.substr(0, bytes.find('\n') + 1);
    for (const std::string_view header :
         {std::string_view(AnalysisCsvHeader(false)), std::string_view(AnalysisCsvHeader(true)),
          std::string_view(HistoryCsvHeader(false)), std::string_view(HistoryCsvHeader(true))}) {
        if (line == header) return true;
    }
    // Summaries of every version begin so, whatever columns follow.
    return line.substr(0, 31) == "file,bars,first_date,last_date,";
}

// Walks a folder tree for price files. Links to folders are followed, but
// a folder reached again (a link loop, or two links to one folder) is
// walked once. A folder that cannot be listed is reported and counted.
struct TreeWalk {
    std::vector<std::string> files;
    std::set<std::string> walked;  // folders, by their canonical names
    int failures = 0;

    void Report(const fs::path& folder, const std::error_code& code) {
        std::fprintf(stderr, "strokeseg: %s: cannot list the folder: %s (skipped)\n",
                     Utf8Name(folder).c_str(), code.message().c_str());
        ++failures;
    }

    // What is neither a folder nor a file: a link that leads nowhere (it
    // may have led to either), and under a price file's name a pipe, a
    // device or a socket, which would be no file of prices.
    void Skip(const fs::directory_entry& entry, const fs::file_status& status,
              const std::error_code& code) {
        std::string why;
        if (code == std::errc::too_many_symbolic_link_levels) {
            why = "the link leads round in a loop";
        } else if (code == std::errc::no_such_file_or_directory && entry.is_symlink()) {
            std::error_code linkCode;
            why = "the link leads to " + Utf8Name(fs::read_symlink(entry.path(), linkCode)) +
                  ", which does not exist";
        } else if (code) {
            why = "cannot look at it: " + code.message();
        } else if (!IsScannedName(entry.path())) {
            return;
        } else if (fs::is_fifo(status)) {
            why = "a named pipe, not a file";
        } else if (fs::is_character_file(status) || fs::is_block_file(status)) {
            why = "a device, not a file";
        } else {
            why = "not a file";
        }
        std::fprintf(stderr, "strokeseg: %s: %s (skipped)\n", Utf8Name(entry.path()).c_str(),
                     why.c_str());
        ++failures;
    }

    void Walk(const fs::path& folder) {
        std::error_code code;
        const fs::path canonical = fs::canonical(folder, code);
        if (!code && !walked.insert(Utf8Name(canonical)).second) return;
        fs::directory_iterator it(folder, code);
        if (code) return Report(folder, code);
        std::vector<fs::path> folders;
        for (; !code && it != fs::directory_iterator(); it.increment(code)) {
            std::error_code typeCode;
            const fs::file_status status = it->status(typeCode);  // through links
            if (fs::is_directory(status)) {
                folders.push_back(it->path());
            } else if (fs::is_regular_file(status)) {
                if (IsScannedName(it->path())) files.push_back(Utf8Name(it->path()));
            } else {
                Skip(*it, status, typeCode);
            }
        }
        if (code) Report(folder, code);
        for (const fs::path& inner : folders) Walk(inner);
    }
};

// Every regular file with a price file's extension below the folders, sorted.
std::vector<std::string> FindPriceFiles(const std::vector<std::string>& folders, int* failures) {
    TreeWalk walk;
    for (const std::string& folder : folders) {
        std::error_code code;
        const fs::file_status status = fs::status(PathOf(folder), code);
        if (!fs::exists(status)) {
            std::fprintf(stderr, "strokeseg: %s: no such folder\n", folder.c_str());
            ++walk.failures;
        } else if (!fs::is_directory(status)) {
            std::fprintf(stderr,
                         "strokeseg: %s: is a file, not a folder; strokeseg analyze reads one "
                         "file\n",
                         folder.c_str());
            ++walk.failures;
        } else {
            walk.Walk(PathOf(folder));
        }
    }
    std::sort(walk.files.begin(), walk.files.end());
    walk.files.erase(std::unique(walk.files.begin(), walk.files.end()), walk.files.end());
    *failures += walk.failures;
    return std::move(walk.files);
}

// Runs work on this thread and jobs - 1 more, and waits for all of them.
template <typename Work>
void RunOnJobs(unsigned jobs, const Work& work) {
    std::vector<std::thread> threads;
    try {
        for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to spare: the work goes on with the threads there are.
    }
    work();
    for (std::thread& thread : threads) thread.join();
}

// The summary may be written among the files it sums up. An earlier summary
// there is no price file and is left out; any other file found is input and
// is never overwritten.
bool KeepOutputApart(const std::string& output, unsigned jobs, std::vector<std::string>* files,
                     std::string* error) {
    std::error_code code;
    if (IsStandardOutput(output) || !fs::exists(PathOf(output), code)) return true;
    // Each comparison looks up both names; for a market of thousands of files
    // that is worth doing on all the jobs before the scan starts.
    std::vector<char> same(files->size(), 0);
    std::atomic<size_t> next{0};
    auto compare = [&] {
        for (size_t i = next++; i < files->size(); i = next++)
            same[i] = SameFile((*files)[i], output);
    };
    RunOnJobs(jobs, compare);

    const auto first = std::find(same.begin(), same.end(), 1);
    if (first == same.end()) return true;
    const auto it = files->begin() + (first - same.begin());
    readers::FileBytes bytes;
    const std::string header = ScanSummaryHeader();
    if (readers::ReadFileBytes(*it, &bytes, error) &&
        bytes.View().substr(0, header.size()) == header) {
        files->erase(it);
        return true;
    }
    *error = output + ": this is one of the price files being scanned; choose another output name";
    return false;
}

// The threads to use: as asked, or one per core the run may use, and no more
// than files.
unsigned JobCount(unsigned asked, size_t files) {
    const unsigned jobs = asked != 0 ? asked : static_cast<unsigned>(UsableCores());
    return std::max(1u,
                    std::min<unsigned>(jobs, static_cast<unsigned>(std::max<size_t>(files, 1))));
}

struct ScanWork {
    const ScanOptions& options;
    const CalcLibrary& library;
    const std::vector<std::string>& files;
    std::vector<std::string> rows;  // one per file, empty for a failed one
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    std::atomic<int> skipped{0};  // files that are no price files
    ProgressBar* progress;

    // A file too large for the memory left fails alone; the others go on.
    void AnalyseFile(size_t index) {
        try {
            AnalyseFileOrThrow(index);
        } catch (const std::bad_alloc&) {
            ++failed;
            progress->Print("strokeseg: " + files[index] + ": out of memory (skipped)");
        }
    }

    void AnalyseFileOrThrow(size_t index) {
        const std::string& path = files[index];
        readers::PriceFormat format = readers::PriceFormat::Csv;
        readers::FileBytes bytes;
        readers::PriceRead read;
        if (ReadPriceBytes(path, "", &format, &bytes, &read.error)) {
            if (format == readers::PriceFormat::Csv && IsResultOfThisTool(bytes.View())) {
                return Skip(path, "a result of strokeseg");
            }
            read = readers::ReadPrices(format, bytes.View(), path, options.priceScale);
            if (read.noPriceColumns && LowerExtension(path) == ".txt") {
                return Skip(path, "no line names the price columns");
            }
        }
        for (const std::string& message : read.messages) progress->Print(message);
        std::string error;
        ThirdSeries third = ThirdSeries::Close;
        std::string note;
        Analysis analysis;
        bool ok = readers::ReadOk(read);
        if (!ok) error = read.error;
        ok = ok && ChooseThirdSeries(options.third, options.thirdAsked, read, path, &third, &note,
                                     &error);
        if (!note.empty()) progress->Print(note);
        if (ok && !Analyse(library, read.history, third, &analysis, &error)) {
            error = path + ": " + error;
            ok = false;
        }
        if (ok) {
            rows[index] = ScanSummaryRow(path, read.history, analysis);
        } else {
            ++failed;
            progress->Print("strokeseg: " + error + " (skipped)");
        }
    }

    void Skip(const std::string& path, const char* reason) {
        ++skipped;
        progress->Print("strokeseg: " + path + ": " + reason + ", no price file (skipped)");
    }

    void Work() {
        for (size_t i = next++; i < files.size(); i = next++) {
            AnalyseFile(i);
            progress->Advance();
        }
    }
};

}  // namespace

int RunScan(const ScanOptions& options) {
    if (!IsStandardOutput(options.output)) {
        const std::string extension = LowerExtension(options.output);
        if (extension == ".json" || extension == ".html" || extension == ".htm" ||
            extension == ".svg") {
            std::fprintf(stderr, "strokeseg: %s: the summary is CSV; name it .csv\n",
                         options.output.c_str());
            return kExitUsage;
        }
    }
    int failures = 0;
    std::vector<std::string> files = FindPriceFiles(options.folders, &failures);
    std::string error;
    if (!KeepOutputApart(options.output, JobCount(options.jobs, files.size()), &files, &error)) {
        std::fprintf(stderr, "strokeseg: %s\n", error.c_str());
        return kExitUsage;
    }

    CalcLibrary library;
    if (!OpenCalcLibrary(options.library, &library, &error)) {
        std::fprintf(stderr, "strokeseg: %s\n", error.c_str());
        return kExitFailed;
    }

    const unsigned jobs = JobCount(options.jobs, files.size());
    ProgressBar progress(files.size(), ProgressBar::StderrIsTerminal() && !files.empty());
    ScanWork work{options, library, files, std::vector<std::string>(files.size()),
                  {},      {},      {},    &progress};
    RunOnJobs(jobs, [&work] { work.Work(); });
    progress.Finish();

    std::string summary = ScanSummaryHeader();
    for (const std::string& row : work.rows) summary += row;
    failures += work.failed;

    bool written = false;
    if (IsStandardOutput(options.output)) {
        written = WriteStandardOutput(summary, &error);
    } else {
        PendingFile pending;
        written = pending.WriteWhole(options.output, summary, &error) && pending.Commit(&error);
    }
    if (!written) {
        std::fprintf(stderr, "strokeseg: %s\n", error.c_str());
        return kExitFailed;
    }
    const size_t priceFiles = files.size() - static_cast<size_t>(work.skipped);
    const size_t analysed = priceFiles - static_cast<size_t>(work.failed);
    std::string tally = std::to_string(analysed) + " of " + std::to_string(priceFiles) +
                        " files analysed" + (failures > 0 ? ", some failed" : "");
    if (work.skipped > 0) {
        tally += "; " + std::to_string(work.skipped) +
                 (work.skipped == 1 ? " other file skipped" : " other files skipped") +
                 " as no price file (named above)";
    }
    std::fprintf(stderr, "strokeseg: %s\n", tally.c_str());
    return failures > 0 ? kExitFailed : kExitOk;
}

}  // namespace strokeseg::cli
