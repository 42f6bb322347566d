/*
 * Cleans, escapes and shortens text for the chart's output. CleanText, XmlEscape and ScriptString
 * all walk the text through ForEachCleanCharacter, which decodes one UTF-8 character at a time and
 * hands on its code point and bytes, with bad input already replaced. They differ only in what
 * they append for each character. ShortenToWidth cleans first and then cuts by the estimate of
 * EstimateTextWidth.
 */
#include "chart_text.h"

#include <cstdint>

namespace strokeseg::chart {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence at text[at], 0 if it is not one.
// Rejects overlong forms, surrogates and code points above U+10FFFF.
size_t Utf8SequenceLength(std::string_view text, size_t at, uint32_t* codePoint) {
    // Does no bounds check: at must lie inside the text, and later bytes may be read only after
    // the length check below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    uint32_t value = 0;
    uint32_t least = 0;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        // A lead of F4 can still decode to more than U+10FFFF, which the final range check
        // catches.
        length = 4, value = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        // Each continuation byte adds six bits: E2 80 A6 goes from 0x2 through 0x80 to 0x2026.
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    // The lower bound catches overlong forms that the lead byte lets through, such as E0 80 80,
    // which decodes to 0.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *codePoint = value;
    return length;
}

// Characters that XML 1.0 does not allow at all, even as references; tab and
// line breaks are allowed but would break a one-line label.
bool IsUnwanted(uint32_t codePoint) {
    return codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint < 0xA0) ||
           codePoint == 0xFFFE || codePoint == 0xFFFF;
}

template <typename Emit>
void ForEachCleanCharacter(std::string_view text, Emit emit) {
    for (size_t at = 0; at < text.size();) {
        uint32_t codePoint = 0;
        const size_t length = Utf8SequenceLength(text, at, &codePoint);
        if (length == 0) {
            emit(0xFFFD, std::string_view(kReplacement));
            // Skips one byte only, so a valid character after a broken sequence is kept: E2 80
            // followed by A gives two replacements and then A.
            ++at;
        } else if (IsUnwanted(codePoint)) {
            emit(0x20, std::string_view(" "));
            // Skips the whole sequence, so a two-byte control character becomes one space.
            at += length;
        } else {
            emit(codePoint, text.substr(at, length));
            at += length;
        }
    }
}

}  // namespace

// Cleaning text that is already clean changes nothing, so callers may pass the result on to
// XmlEscape.
std::string CleanText(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    ForEachCleanCharacter(text, [&](uint32_t, std::string_view bytes) { clean += bytes; });
    return clean;
}

// Not to be applied twice: the & of a reference would be escaped again, turning &lt; into
// &amp;lt;.
std::string XmlEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    ForEachCleanCharacter(text, [&](uint32_t codePoint, std::string_view bytes) {
        switch (codePoint) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: escaped += bytes;
        }
    });
    return escaped;
}

// Needs no escapes for line breaks or other control characters, because they arrive here as
// spaces. Escaping < keeps a closing script tag in the text from ending the element.
std::string ScriptString(std::string_view text) {
    std::string quoted = "\"";
    ForEachCleanCharacter(text, [&](uint32_t codePoint, std::string_view bytes) {
        switch (codePoint) {
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            case '<': quoted += "\\u003c"; break;
            case '>': quoted += "\\u003e"; break;
            case '&': quoted += "\\u0026"; break;
            case 0x2028: quoted += "\\u2028"; break;
            case 0x2029: quoted += "\\u2029"; break;
            default: quoted += bytes;
        }
    });
    quoted += '"';
    return quoted;
}

double EstimateTextWidth(std::string_view text, double fontSize) {
    // Lead bytes of three- and four-byte sequences start the wide scripts
    // (CJK and the like), which take a full em.
    double ems = 0.0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes add no width, so each character counts once, at its lead byte.
        if ((byte & 0xC0u) == 0x80u) continue;
        ems += byte >= 0xE0u ? 1.0 : 0.64;
    }
    return ems * fontSize;
}

// With font size 10 and maxWidth 30, abcdef is estimated at 38.4 and has to be cut. The ellipsis
// takes 10 and leaves 20, so abc at 19.2 fits and abcd at 25.6 does not; the result is abc and the
// ellipsis.
std::string ShortenToWidth(std::string_view text, double maxWidth, double fontSize) {
    const std::string clean = CleanText(text);
    if (EstimateTextWidth(clean, fontSize) <= maxWidth) return clean;
    const char kEllipsis[] = "\xE2\x80\xA6";
    const double room = maxWidth - EstimateTextWidth(kEllipsis, fontSize);
    size_t end = 0;  // a character boundary: clean text is valid UTF-8
    // end trails next by one character and so marks the longest prefix known to fit when the loop
    // breaks.
    for (size_t next = 0; next < clean.size(); end = next) {
        // Moves next past the continuation bytes, so that the cut never splits a character.
        do {
            ++next;
        } while (next < clean.size() && (static_cast<unsigned char>(clean[next]) & 0xC0u) == 0x80u);
        if (EstimateTextWidth(std::string_view(clean).substr(0, next), fontSize) > room) break;
    }
    return clean.substr(0, end) + kEllipsis;
}

}  // namespace strokeseg::chart
