// What every read of a price file must hand out, whatever the bytes: either
// an error that names the file and no bars, or at least one bar with every
// column the same length, real calendar dates and times, strictly rising
// times and finite prices. Messages name the file too.
#pragma once

#include <string>

#include "fuzz_call.h"
#include "price_history.h"

// Empty when the read has all of these, else the first that it breaks.
std::string ReadViolation(const strokeseg::readers::PriceRead& read, const std::string& fileName);

// Two reads of the same bytes give the same result.
bool SameRead(const strokeseg::readers::PriceRead& a, const strokeseg::readers::PriceRead& b);

// Fuzz target body: fails the run when a read breaks a property or when a
// second read of the same bytes differs.
template <typename Reader>
void CheckReader(const char* name, const std::string& fileName, Reader read) {
    const strokeseg::readers::PriceRead first = read();
    RequireNoViolation(name, ReadViolation(first, fileName));
    if (!SameRead(first, read())) FuzzFailure(std::string(name) + ": a second read differs");
}
