// The .day reader of the command-line tool on arbitrary records. Byte 0 picks
// the price scale, among them a few that are no power of ten.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/reader_properties.h"
#include "tdx_records.h"

using namespace strokeseg::readers;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int32_t scales[] = {1,      10,      100,      1000,       10000,
                                     100000, 1000000, 10000000, 100000000,  1000000000,
                                     0,      -100,    7,        2147483647, -2147483647 - 1};
    if (size == 0) return 0;
    const int32_t scale = scales[data[0] % (sizeof scales / sizeof scales[0])];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckReader("ReadDayRecords", "sh600000.day",
                [&] { return ReadDayRecords(bytes, "sh600000.day", scale); });
    return 0;
}
