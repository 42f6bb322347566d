// A progress bar on stderr, drawn only when stderr is a terminal. Messages
// printed through it clear the bar first and draw it again after.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace strokeseg::cli {

class ProgressBar {
  public:
    ProgressBar(size_t total, bool enabled);
    ~ProgressBar();

    void Advance();                       // one more item done
    void Print(const std::string& line);  // a whole line for stderr
    void Finish();                        // clears the bar

    static bool StderrIsTerminal();

  private:
    // Now: whatever the time since the last drawing; WhenDue: only once the
    // redraw interval has passed.
    enum class Redraw { WhenDue, Now };
    void Draw(Redraw when);
    void Clear();

    std::mutex mutex_;
    size_t total_;
    size_t done_ = 0;
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace strokeseg::cli
