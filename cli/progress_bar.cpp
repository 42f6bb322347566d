/*
 * Keeps a one-line bar on stderr and redraws it in place. The constructor, Advance, Print and
 * Finish hold mutex_ while they call Draw and Clear, which take no lock themselves, so threads can
 * report at once without mixing their output. After Finish, Print still writes its line but no bar
 * returns.
 */
#include "progress_bar.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace strokeseg::cli {

namespace {
constexpr int kWidth = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
}  // namespace

ProgressBar::ProgressBar(size_t total, bool enabled) : total_(total), enabled_(enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    Draw(Redraw::Now);
}

ProgressBar::~ProgressBar() { Finish(); }

bool ProgressBar::StderrIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

void ProgressBar::Advance() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    // The last item skips the redraw interval, so the bar ends full.
    Draw(done_ == total_ ? Redraw::Now : Redraw::WhenDue);
}

void ProgressBar::Print(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    Clear();
    std::fprintf(stderr, "%s\n", line.c_str());
    Draw(Redraw::Now);
}

void ProgressBar::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Clear must come first: it does nothing once enabled_ is false.
    Clear();
    enabled_ = false;
}

void ProgressBar::Draw(Redraw when) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (when == Redraw::WhenDue && shown_ && now - lastDraw_ < kRedrawEvery) return;
    lastDraw_ = now;
    // Multiplying first keeps the fraction: 5 of 12 gives 150 / 12 = 12 marks. done_ must not pass
    // total_, or the number of dots goes negative.
    const int filled = total_ == 0 ? kWidth : static_cast<int>(done_ * kWidth / total_);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '.');
    const std::string count = std::to_string(done_) + "/" + std::to_string(total_);
    std::fprintf(stderr, "\r[%s] %s files", bar.c_str(), count.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void ProgressBar::Clear() {
    if (!enabled_ || !shown_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace strokeseg::cli
