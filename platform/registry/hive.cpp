/*
 * Reads REGEDIT4 text into sections of entries, looks keys and values up in them, edits them and
 * writes the text back. ParseHive turns a line that ParseValue understands into a typed value and
 * keeps other non-blank lines as raw text; a bracketed header that is no valid key path makes its
 * whole section opaque. SerialiseHive writes raw and opaque lines as they were read, but values in
 * one fixed form. The lookup and editing functions pass over opaque sections and raw entries, and
 * allow for a key that is spread over several sections.
 */
#include "platform/registry/hive.h"

#include <array>
#include <cstddef>

namespace hive {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::array<std::string_view, 5> kRoots{"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER",
                                                 "HKEY_CLASSES_ROOT", "HKEY_USERS",
                                                 "HKEY_CURRENT_CONFIG"};

bool Blank(char c) {
    // The carriage return counts as blank because SplitLines cuts at the newline only, so lines of
    // a CRLF text still end in one.
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && Blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && Blank(s.back()))
        s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameName(s.substr(0, prefix.size()), prefix);
}

// A quoted text at the start of s with \\ and \" escapes (no other escapes: a lone backslash
// is not ours to guess at). Moves s past the closing quote.
bool TakeQuoted(std::string_view& s, std::string& out) {
    if (s.empty() || s.front() != '"') return false;
    out.clear();
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            // s moves only on success, but out may hold part of the text after a failure, so
            // callers must not use it then.
            s.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) return false;
            c = s[++i];
        }
        out.push_back(c);
    }
    return false;
}

// Up to 8 hex digits as a number; the whole of s.
bool TakeHexNumber(std::string_view s, DWORD& out) {
    // Eight digits fill the 32 bits exactly, so the shift below never pushes a digit out. For "1f"
    // out goes from 0 to 1 to 0x1f.
    if (s.empty() || s.size() > 8) return false;
    out = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) return false;
        out = (out << 4) | static_cast<DWORD>(d);
    }
    return true;
}

// "xx,xx,..." (blanks around items allowed); the whole of s; empty is no bytes.
bool TakeHexBytes(std::string_view s, std::vector<std::uint8_t>& out) {
    out.clear();
    s = Trim(s);
    if (s.empty()) return true;
    for (;;) {
        std::size_t comma = s.find(',');
        std::string_view item = Trim(s.substr(0, comma));
        // This also refuses a comma at the end: after "01," the remaining text is empty and so is
        // its item.
        if (item.empty() || item.size() > 2) return false;
        int hi = HexDigit(item[0]);
        int lo = item.size() == 2 ? HexDigit(item[1]) : 0;
        if (hi < 0 || lo < 0) return false;
        // A single digit is the whole byte, so "a" gives 0x0a and not 0xa0.
        out.push_back(static_cast<std::uint8_t>(item.size() == 2 ? hi * 16 + lo : hi));
        if (comma == std::string_view::npos) return true;
        s.remove_prefix(comma + 1);
    }
}

// A value line (continuations already joined), trimmed.
bool ParseValue(std::string_view s, Value& value) {
    if (s.empty()) return false;
    // The default value is stored under an empty name, which is how AppendValue knows to write '@'
    // for it.
    if (s.front() == '@') {
        value.name.clear();
        s.remove_prefix(1);
    } else if (!TakeQuoted(s, value.name) || !StorableName(value.name)) {
        return false;
    }
    s = Trim(s);
    if (s.empty() || s.front() != '=') return false;
    s = Trim(s.substr(1));
    if (!s.empty() && s.front() == '"') {
        std::string text;
        // s was trimmed before, so anything left after the closing quote is foreign text. The line
        // is then refused and stays raw instead of losing that text.
        if (!TakeQuoted(s, text) || !s.empty()) return false;
        value.type = REG_SZ;
        // The bytes are stored without a terminating zero; Printable would refuse one, and the
        // value would be written back as hex.
        value.data.assign(text.begin(), text.end());
        return true;
    }
    if (StartsWithNoCase(s, "dword:")) {
        DWORD n = 0;
        if (!TakeHexNumber(s.substr(6), n)) return false;
        value.type = REG_DWORD;
        // Lowest byte first: dword:00000102 becomes 02 01 00 00. AppendValue puts the bytes
        // together in the same order.
        value.data = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                      static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
        return true;
    }
    if (StartsWithNoCase(s, "hex:")) {
        value.type = REG_BINARY;
        return TakeHexBytes(s.substr(4), value.data);
    }
    if (StartsWithNoCase(s, "hex(")) {
        // The type number is hex as well: in "hex(2):41,00" the digits between the parentheses
        // give type 2, and the bytes begin after the colon. Empty parentheses fail in
        // TakeHexNumber.
        std::size_t close = s.find("):");
        if (close == std::string_view::npos || !TakeHexNumber(s.substr(4, close - 4), value.type))
            return false;
        return TakeHexBytes(s.substr(close + 2), value.data);
    }
    return false;
}

bool IsHexValueLine(std::string_view trimmed) {
    std::size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos) return false;
    // The bare prefix covers both "hex:" and "hex(". This only decides whether joining lines is
    // tried; ParseValue still judges the result.
    return StartsWithNoCase(Trim(trimmed.substr(eq + 1)), "hex");
}

// The views point into text, which must outlive them. A newline at the very end adds no empty
// line: "a\nb\n" gives two lines.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Printable UTF-8 without control characters: safe between quotes on one line, and read back
// as the same text by other tools (no overlong forms, no surrogates).
bool Printable(const std::vector<std::uint8_t>& data) {
    std::size_t i = 0;
    while (i < data.size()) {
        std::uint8_t c = data[i];
        if (c < 0x20 || c == 0x7F) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        // Only the second byte has a range that depends on the first. E0 and F0 need a higher
        // start, or a shorter form would exist; ED stops at 9F before the surrogates, and F4 at
        // 8F, the end of Unicode (U+10FFFF).
        std::uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // The sequence needs extra + 1 bytes from i on; this test keeps the reads below inside
        // data.
        if (data.size() - i <= extra) return false;
        if (data[i + 1] < low || data[i + 1] > high) return false;
        for (std::size_t k = 2; k <= extra; ++k)
            if ((data[i + k] & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

void AppendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        // These are the same two escapes that TakeQuoted undoes, so a\b is written as a\\b and
        // read back as a\b.
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

void AppendHex(std::string& out, std::uint32_t n, int digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Starts at the highest digit: with 2 digits the shifts are 4 and 0, so 10 gives "0a".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(kDigits[(n >> shift) & 0xF]);
}

void AppendValue(std::string& out, const Value& v) {
    if (v.name.empty())
        out.push_back('@');
    else
        AppendQuoted(out, v.name);
    out.push_back('=');
    // Text that cannot stand between quotes on one line, such as text with a newline or a zero
    // byte, falls through to the hex form, which keeps its type and every byte.
    if (v.type == REG_SZ && Printable(v.data)) {
        AppendQuoted(out,
                     std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size()));
        return;
    }
    // A REG_DWORD of another size has no dword: form and is written as hex(4): with the bytes it
    // has.
    if (v.type == REG_DWORD && v.data.size() == 4) {
        out += "dword:";
        AppendHex(out,
                  static_cast<std::uint32_t>(v.data[0]) |
                      static_cast<std::uint32_t>(v.data[1]) << 8 |
                      static_cast<std::uint32_t>(v.data[2]) << 16 |
                      static_cast<std::uint32_t>(v.data[3]) << 24,
                  8);
        return;
    }
    if (v.type == REG_BINARY) {
        out += "hex:";
    } else {
        out += "hex(";
        std::string n;
        AppendHex(n, v.type, 8);
        // Leading zeros are dropped: type 2 goes from "00000002" to "2". Type 0 has no other
        // digit, so a single "0" is written.
        std::size_t first = n.find_first_not_of('0');
        out += first == std::string::npos ? "0" : n.substr(first);
        out += "):";
    }
    for (std::size_t i = 0; i < v.data.size(); ++i) {
        if (i > 0) out.push_back(',');
        AppendHex(out, v.data[i], 2);
    }
}

} // namespace

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Only ASCII letters are folded; bytes of 0x80 and above must match exactly, so an accented
    // letter differs from its capital.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool StorableName(std::string_view name) {
    // A newline in a name would split its line in the written text. The cast matters where char is
    // signed: UTF-8 bytes would be negative there and count as control characters.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

bool ValidKeyPath(std::string_view path) {
    std::size_t slash = path.find('\\');
    // Without a backslash slash is npos and root is the whole path, so a root key alone is valid.
    std::string_view root = path.substr(0, slash);
    bool known = false;
    for (std::string_view r : kRoots)
        known = known || SameName(root, r);
    if (!known || !StorableName(path)) return false;
    while (slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
        slash = path.find('\\');
        // slash is 0 for two backslashes in a row, and path is empty after a backslash at the end.
        if (slash == 0 || path.empty()) return false; // empty component
    }
    return true;
}

// Blank lines at the end of a key only separate it from the next one.
static void DropTrailingBlanks(Hive& hive) {
    if (hive.sections.empty()) return;
    std::vector<Entry>& entries = hive.sections.back().entries;
    // SerialiseHive puts an empty line before each section, so keeping these would add one more on
    // every read and write.
    while (!entries.empty() && entries.back().raw && Trim(entries.back().line).empty())
        entries.pop_back();
}

Hive ParseHive(std::string_view text) {
    Hive hive;
    std::vector<std::string_view> lines = SplitLines(text);
    std::size_t i = 0;
    // The header is optional here: without it the first line is read like the others.
    // SerialiseHive writes one in either case.
    if (!lines.empty() && Trim(lines[0]) == kHeader) i = 1;
    std::size_t joinedupto = 0; // the last line a joined value reached (0: none, line 0 is never)
    for (; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        std::string_view t = Trim(line);
        if (!t.empty() && t.front() == '[' && t.back() == ']' && t.size() >= 2) {
            DropTrailingBlanks(hive);
            Section section;
            std::string_view path = t.substr(1, t.size() - 2);
            // A header such as [-HKEY_CURRENT_USER\X] is opaque, since "-HKEY_CURRENT_USER" is no
            // known root. Its lines then stay with it and are not taken for values of the key
            // before it.
            section.opaque = !ValidKeyPath(path);
            section.header = section.opaque ? std::string(line) : std::string(path);
            hive.sections.push_back(std::move(section));
            continue;
        }
        Entry raw{true, {}, std::string(line)};
        if (hive.sections.empty() || hive.sections.back().opaque) {
            if (t.empty()) continue;
            if (hive.sections.empty())
                hive.preamble.push_back(raw.line);
            else
                hive.sections.back().entries.push_back(std::move(raw));
            continue;
        }
        Section& section = hive.sections.back();
        // Blank lines inside a key are kept: dropping one would make a broken continuation
        // line above it run on into the line below it the next time the file is read.
        if (t.empty()) {
            section.entries.push_back(std::move(raw));
            continue;
        }
        // A long hex value goes on over lines ending in a backslash; a blank line ends it.
        // Lines already tried as part of a broken value are read on their own only: joining
        // again from each of them would make a run of broken lines cost quadratic time.
        std::string joined(t);
        std::size_t last = i;
        if (i > joinedupto && IsHexValueLine(t)) {
            while (!joined.empty() && joined.back() == '\\' && last + 1 < lines.size() &&
                   !Trim(lines[last + 1]).empty()) {
                joined.pop_back();
                joined += Trim(lines[++last]);
            }
            joinedupto = last;
        }
        Entry entry;
        if (ParseValue(joined, entry.value)) {
            section.entries.push_back(std::move(entry));
            // Skips the lines that were joined in. This happens only on success, so a key header
            // swallowed by a broken continuation is still read as a header in its turn.
            i = last;
        } else {
            section.entries.push_back(std::move(raw)); // the lines after it are read on their own
        }
    }
    DropTrailingBlanks(hive);
    return hive;
}

std::string SerialiseHive(const Hive& hive) {
    std::string out(kHeader);
    out.push_back('\n');
    for (const std::string& line : hive.preamble) {
        out += line;
        out.push_back('\n');
    }
    for (const Section& section : hive.sections) {
        out.push_back('\n');
        // An opaque header is the full line with its brackets, while for a valid key only the path
        // was kept and the brackets are put back.
        if (section.opaque) {
            out += section.header;
        } else {
            out.push_back('[');
            out += section.header;
            out.push_back(']');
        }
        out.push_back('\n');
        for (const Entry& entry : section.entries) {
            if (entry.raw)
                out += entry.line;
            else
                AppendValue(out, entry.value);
            out.push_back('\n');
        }
    }
    return out;
}

bool KeyExists(const Hive& hive, std::string_view path) {
    for (const Section& s : hive.sections) {
        if (s.opaque) continue;
        std::string_view h = s.header;
        if (SameName(h, path)) return true;
        // A key also exists when only a key below it is listed. The backslash test makes the match
        // end at a whole component, so a section for ...\Software does not prove a key ...\Soft.
        if (h.size() > path.size() && h[path.size()] == '\\' &&
            SameName(h.substr(0, path.size()), path))
            return true;
    }
    return false;
}

std::vector<Value> KeyValues(const Hive& hive, std::string_view path) {
    std::vector<Value> values;
    // Goes on after the first match, since a key may have several sections; their values are
    // returned as copies in the order of the text.
    for (const Section& s : hive.sections) {
        if (s.opaque || !SameName(s.header, path)) continue;
        for (const Entry& e : s.entries)
            if (!e.raw) values.push_back(e.value);
    }
    return values;
}

bool AddKey(Hive& hive, std::string_view path) {
    // Compares whole paths only, unlike KeyExists: a key known just through a key below it still
    // gets a section of its own, and the result is true.
    for (const Section& s : hive.sections)
        if (!s.opaque && SameName(s.header, path)) return false;
    hive.sections.push_back(Section{false, std::string(path), {}});
    return true;
}

bool SetValue(Hive& hive, std::string_view path, const Value& value) {
    Section* last = nullptr;
    for (Section& s : hive.sections) {
        if (s.opaque || !SameName(s.header, path)) continue;
        last = &s;
        for (Entry& e : s.entries) {
            if (!e.raw && SameName(e.value.name, value.name)) {
                // The result tells whether the hive changed, so writing the same type and bytes
                // again gives false. On a change the name keeps the spelling it already had.
                if (e.value.type == value.type && e.value.data == value.data) return false;
                e.value.type = value.type;
                e.value.data = value.data;
                return true;
            }
        }
    }
    if (last == nullptr) {
        // push_back may move the sections, so the pointer is taken from the vector afterwards.
        hive.sections.push_back(Section{false, std::string(path), {}});
        last = &hive.sections.back();
    }
    // A new value goes to the end of the last section of its key, after any raw lines there.
    last->entries.push_back(Entry{false, value, {}});
    return true;
}

} // namespace hive
