// UTF-8 as the readers and the tool meet it: file names and cells that may
// hold any bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace strokeseg::readers {

// The length of the well-formed UTF-8 sequence that starts at text[i] (no
// overlong forms, no surrogates, nothing above U+10FFFF); 0 for none, and
// for plain ASCII bytes too.
size_t Utf8Length(std::string_view text, size_t i);

}  // namespace strokeseg::readers
