// Rows of text formatted by several threads at once, a block of rows each,
// and handed on in their order: formatting ten million rows is most of what
// writing a large result costs, and the rows do not depend on each other.
#pragma once

#include <algorithm>
#include <future>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "chunked_text.h"

namespace strokeseg::cli {

// writeRows(out, first, last) puts the text of rows first to last - 1 at out
// (at most maxRowBytes each) and returns its end.
template <typename WriteRows>
void WriteRowsInParallel(size_t rows, size_t maxRowBytes, const WriteRows& writeRows,
                         ChunkedText* text) {
    constexpr size_t kBlockRows = 1 << 13;
    struct Block {
        std::unique_ptr<char[]> data;  // not cleared: only the written part is passed on
        size_t size = 0;
        std::string_view View() const { return {data.get(), size}; }
    };
    const size_t blocks = (rows + kBlockRows - 1) / kBlockRows;
    auto formatBlock = [&](size_t block) {
        const size_t first = block * kBlockRows, last = std::min(rows, first + kBlockRows);
        Block out{std::unique_ptr<char[]>(new char[(last - first) * maxRowBytes]), 0};
        out.size = static_cast<size_t>(writeRows(out.data.get(), first, last) - out.data.get());
        return out;
    };
    if (blocks <= 1) {
        if (blocks == 1) text->Pass(formatBlock(0).View());
        return;
    }
    // Two blocks per thread in flight: one being written while the next is made.
    const size_t threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const size_t window = 2 * threads;
    std::vector<std::future<Block>> pending;
    size_t started = 0;
    for (size_t block = 0; block < blocks; ++block) {
        while (started < blocks && started < block + window) {
            // Without a thread to spare (a limit on processes or on address
            // space), the block is formatted on this thread when its turn comes.
            try {
                pending.push_back(std::async(std::launch::async, formatBlock, started));
            } catch (const std::system_error&) {
                pending.push_back(std::async(std::launch::deferred, formatBlock, started));
            }
            ++started;
        }
        text->Pass(pending[block].get().View());
    }
}

}  // namespace strokeseg::cli
