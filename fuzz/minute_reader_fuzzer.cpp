// The .lc1 and .lc5 reader of the command-line tool on arbitrary records.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/reader_properties.h"
#include "tdx_records.h"

using namespace strokeseg::readers;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckReader("ReadMinuteRecords", "sh600000.lc5",
                [&] { return ReadMinuteRecords(bytes, "sh600000.lc5"); });
    return 0;
}
