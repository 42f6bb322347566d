/*
 * Takes the data block out of a page's HTML and decodes its columns, so that tests can compare the
 * values with what went in. PageData returns the JSON; DecodeDeltaColumn turns a column's base64
 * text into integers by way of DecodeBase64. Problems are recorded as test failures, not thrown,
 * so a caller goes on with a null, discarded or shortened result.
 */
#include "page_checks.h"

#include <gtest/gtest.h>

namespace strokeseg::chart {

nlohmann::json PageData(const std::string& page) {
    const std::string open = "<script id=\"chart-data\" type=\"application/json\">";
    const size_t start = page.find(open);
    // With no opening tag, start is npos and this search gives npos too, so the check below can
    // wait.
    const size_t end = page.find("</script>", start);
    if (start == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "the page has no data block";
        return {};
    }
    const std::string text = page.substr(start + open.size(), end - start - open.size());
    nlohmann::json data = nlohmann::json::parse(text, nullptr, false);
    if (data.is_discarded()) ADD_FAILURE() << "the data block is no JSON: " << text.substr(0, 200);
    return data;
}

std::vector<uint8_t> DecodeBase64(const std::string& text) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        if (c == '=') break;
        const size_t digit = alphabet.find(c);
        if (digit == std::string::npos) {
            ADD_FAILURE() << "not base64: " << c;
            return bytes;
        }
        // Bits already used run off the top, and the cast below keeps the eight that are due.
        // "TWE=" gives 0x4D after W and 0x61 after E; the two bits left over are dropped.
        bits = (bits << 6) | static_cast<uint32_t>(digit);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> held));
        }
    }
    return bytes;
}

std::vector<int64_t> DecodeDeltaColumn(const std::string& base64, size_t count) {
    const std::vector<uint8_t> bytes = DecodeBase64(base64);
    std::vector<int64_t> values;
    size_t at = 0;
    uint64_t sum = 0;  // wraps as the encoder's differences do
    for (size_t i = 0; i < count; ++i) {
        uint64_t folded = 0;
        for (int shift = 0;; shift += 7) {
            // The tenth byte has shift 63, the last that fits 64 bits; an eleventh is refused.
            if (at == bytes.size() || shift > 63) {
                ADD_FAILURE() << "the column ends within value " << i;
                return values;
            }
            const uint8_t byte = bytes[at++];
            folded |= uint64_t{byte & 0x7Fu} << shift;
            if (byte < 0x80) break;
        }
        // The lowest bit carries the sign: 4 adds 2, while 3 adds ~1, which is -2.
        sum += (folded & 1) ? ~(folded >> 1) : folded >> 1;
        values.push_back(static_cast<int64_t>(sum));
    }
    EXPECT_EQ(at, bytes.size()) << "bytes left after " << count << " values";
    return values;
}

}  // namespace strokeseg::chart
