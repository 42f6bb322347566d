// Text handed on in large chunks as it is made, so that a result of millions
// of rows is never one string in memory and every write to its file is large.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace strokeseg::cli {

class ChunkedText {
  public:
    // sink takes each chunk; false stops the text (Finish reports it).
    explicit ChunkedText(std::function<bool(std::string_view)> sink, size_t chunk = 1 << 20)
        : sink_(std::move(sink)), chunk_(chunk) {}

    // Small pieces are gathered into a chunk.
    void Append(std::string_view text) {
        buffer_.append(text);
        if (buffer_.size() >= chunk_) Flush();
    }

    // Hands on what is gathered and then text itself, without copying it.
    void Pass(std::string_view text) {
        Flush();
        if (ok_ && !text.empty()) ok_ = sink_(text);
    }

    // Hands on the rest; false when the sink failed at any chunk.
    bool Finish() {
        Flush();
        return ok_;
    }

  private:
    void Flush() {
        if (ok_ && !buffer_.empty()) ok_ = sink_(buffer_);
        buffer_.clear();
    }

    std::function<bool(std::string_view)> sink_;
    size_t chunk_;
    std::string buffer_;
    bool ok_ = true;
};

}  // namespace strokeseg::cli
