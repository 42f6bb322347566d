// What the chart tests read back from a rendered page: its data block and
// the columns in it, decoded independently of the page's script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace strokeseg::chart {

// The JSON of the page's data block; fails the test when there is none or it
// does not parse.
nlohmann::json PageData(const std::string& page);

// Bytes of base64 text; fails the test on a character outside the alphabet.
std::vector<uint8_t> DecodeBase64(const std::string& text);

// `count` values of a column of varint differences; fails the test when the
// bytes run out early or are left over.
std::vector<int64_t> DecodeDeltaColumn(const std::string& base64, size_t count);

}  // namespace strokeseg::chart
