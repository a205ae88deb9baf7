/*
 * Makes text fit for a terminal by turning control characters into visible \xNN escapes, so that
 * they are shown instead of acted on. It walks the bytes once: ASCII is judged alone, a UTF-8
 * character is taken whole, and other high bytes go one at a time.
 */
#include "cli/terminal_text.h"

#include <cstdint>

namespace {

void Escape(std::string& out, uint8_t byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// The length of the well-formed UTF-8 character at text[at], 0 when there is none.
size_t Utf8Length(std::string_view text, size_t at) {
    const auto b = static_cast<uint8_t>(text[at]);
    // 0xC0 and 0xC1 give 0, as they could only start an overlong form of ASCII; so do continuation
    // bytes, which cannot start a character.
    const size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (n == 0 || at + n > text.size()) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<uint8_t>(text[at + i]) & 0xC0) != 0x80) return 0;
    return n;
}

} // namespace

std::string TerminalText(std::string_view text, bool keepnewlines) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto b = static_cast<uint8_t>(text[at]);
        if (b < 0x80) {
            if ((b < 0x20 && !(keepnewlines && b == '\n')) || b == 0x7F)
                Escape(out, b);
            else
                out += static_cast<char>(b);
            ++at;
            continue;
        }
        const size_t n = Utf8Length(text, at);
        if (n == 0) {
            // 0x80 to 0x9F are control codes in the ISO 8859 sets; a lone 0xE9 passes through.
            if (b < 0xA0)
                Escape(out, b);
            else
                out += static_cast<char>(b); // another 8-bit text: shown as it is
            ++at;
            continue;
        }
        const auto second = static_cast<uint8_t>(text[at + 1]);
        // The same controls in UTF-8: 0xC2 0x9B becomes \xc2\x9b, both bytes escaped.
        if (n == 2 && b == 0xC2 && second < 0xA0) { // U+0080 to U+009F
            Escape(out, b);
            Escape(out, second);
        } else {
            out.append(text.substr(at, n));
        }
        at += n;
    }
    return out;
}
