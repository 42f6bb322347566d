// Rows of text formatted by several threads at once, a block of rows each,
// and handed on in their order: formatting ten million rows is most of what
// writing a large result costs, and the rows do not depend on each other.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "chunked_text.h"
#include "usable_cores.h"

namespace strokeseg::cli {

// writeRows(out, first, last) puts the text of rows first to last - 1 at out
// (at most maxRowBytes each) and returns its end.
//
// A few threads started once format the blocks into a ring of buffers while
// this thread hands the finished ones on (to a file, mostly) in order: a
// thread and a fresh buffer for every block cost the writing thread as much
// time again in starting threads and in mapping and unmapping memory.
template <typename WriteRows>
void WriteRowsInParallel(size_t rows, size_t maxRowBytes, const WriteRows& writeRows,
                         ChunkedText* text) {
    constexpr size_t kBlockRows = 1 << 13;
    const size_t blocks = (rows + kBlockRows - 1) / kBlockRows;
    const size_t blockBytes = std::min(rows, kBlockRows) * maxRowBytes;
    auto formatBlock = [&](size_t block, char* out) {
        const size_t first = block * kBlockRows, last = std::min(rows, first + kBlockRows);
        return static_cast<size_t>(writeRows(out, first, last) - out);
    };
    if (blocks <= 1) {
        if (blocks == 1) {
            // Not cleared: only the written part is passed on.
            const std::unique_ptr<char[]> out(new char[blockBytes]);
            text->Pass({out.get(), formatBlock(0, out.get())});
        }
        return;
    }

    // Two buffers per thread: one being handed on while the next is made.
    // This thread needs a core of its own for the handing on: a formatting
    // thread more than the cores that the run may use only takes turns with
    // it (on one core this thread formats every block itself).
    const size_t threads = std::min<size_t>(8, UsableCores() - 1);
    const size_t window = std::min(blocks, 2 * std::max<size_t>(threads, 1));
    struct Slot {
        std::unique_ptr<char[]> data;  // not cleared: only the written part is passed on
        size_t size = 0;
        bool ready = false;
    };
    std::vector<Slot> ring(window);
    for (Slot& slot : ring) slot.data.reset(new char[blockBytes]);

    // Block b goes to ring[b % window]; a thread takes it only once block
    // b - window is handed on.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        size_t nextBlock = 0, handedOn = 0;
        bool stop = false;
        std::vector<std::thread> workers;
        ~Shared() {  // also when handing on throws
            {
                const std::lock_guard<std::mutex> lock(mutex);
                stop = true;
            }
            changed.notify_all();
            for (std::thread& worker : workers) worker.join();
        }
    } shared;
    auto work = [&] {
        std::unique_lock<std::mutex> lock(shared.mutex);
        for (;;) {
            shared.changed.wait(lock, [&] {
                return shared.stop || shared.nextBlock == blocks ||
                       shared.nextBlock < shared.handedOn + window;
            });
            if (shared.stop || shared.nextBlock == blocks) return;
            const size_t block = shared.nextBlock++;
            Slot& slot = ring[block % window];
            lock.unlock();
            const size_t size = formatBlock(block, slot.data.get());
            lock.lock();
            slot.size = size;
            slot.ready = true;
            shared.changed.notify_all();
        }
    };
    for (size_t t = 0; t < threads; ++t) {
        try {
            shared.workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // a limit on processes or on address space: go on with those there are
        }
    }
    for (size_t block = 0; block < blocks; ++block) {
        Slot& slot = ring[block % window];
        if (shared.workers.empty()) {
            // Without a thread to spare, this one formats every block.
            text->Pass({slot.data.get(), formatBlock(block, slot.data.get())});
            continue;
        }
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            shared.changed.wait(lock, [&] { return slot.ready; });
            slot.ready = false;
        }
        text->Pass({slot.data.get(), slot.size});
        {
            const std::lock_guard<std::mutex> lock(shared.mutex);
            shared.handedOn = block + 1;
        }
        shared.changed.notify_all();
    }
}

}  // namespace strokeseg::cli
