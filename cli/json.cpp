/*
 * Builds a JSON string in one pass: ASCII is copied or escaped, and from 0x80 up either a whole
 * UTF-8 character is copied or one byte is escaped.
 */
#include "cli/json.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 character at text[at], 0 when there is none.
size_t Utf8Length(std::string_view text, size_t at) {
    const auto b = static_cast<uint8_t>(text[at]);
    // 0xC0, 0xC1, bytes above 0xF4 and a lone continuation byte cannot start a character.
    const size_t n = b >= 0xF0 && b <= 0xF4  ? 4
                     : b >= 0xE0 && b < 0xF0 ? 3
                     : b >= 0xC2 && b < 0xE0 ? 2
                                             : 0;
    // Catches a character cut short by the end of the text, before the loop reads past it.
    if (n == 0 || at + n > text.size()) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<uint8_t>(text[at + i]) & 0xC0) != 0x80) return 0;
    return n;
}

void Unicode(std::string& out, unsigned value) {
    char e[8];
    std::snprintf(e, sizeof e, "\\u%04x", value);
    out += e;
}

} // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const auto b = static_cast<uint8_t>(text[at]);
        if (b < 0x80) {
            if (b == '"' || b == '\\') {
                out += '\\';
                out += static_cast<char>(b);
            } else if (b < 0x20 || b == 0x7F) {
                Unicode(out, b);
            } else {
                out += static_cast<char>(b);
            }
            ++at;
            continue;
        }
        const size_t n = Utf8Length(text, at);
        if (n == 0) {
            Unicode(out, b);
            ++at;
        } else {
            out.append(text.substr(at, n));
            at += n;
        }
    }
    return out + "\"";
}
