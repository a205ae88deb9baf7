// The hive as held in memory: the keys and values of a REGEDIT4 text, and every line of it
// that is not understood, kept as it was. Parsing never fails; serialising and parsing again
// gives the same hive.
#pragma once

#include "platform/registry/registry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hive {

struct Value {
    std::string name; // "" is the key's default value, written @
    DWORD type = REG_SZ;
    std::vector<std::uint8_t> data;
    bool operator==(const Value&) const = default;
};

// One line below a key: a value, or a line kept as it was (raw, without its line end).
struct Entry {
    bool raw = false;
    Value value;
    std::string line;
    bool operator==(const Entry&) const = default;
};

// A [key] line and what follows it up to the next one. A section whose line does not name a
// key under a known root is opaque: its line and entries are kept, never read.
struct Section {
    bool opaque = false;
    std::string header; // the key path (valid), or the whole [line] as it was (opaque)
    std::vector<Entry> entries;
    bool operator==(const Section&) const = default;
};

struct Hive {
    std::vector<std::string> preamble; // lines before the first [key] line, kept as they were
    std::vector<Section> sections;
    bool operator==(const Hive&) const = default;
};

// Reads REGEDIT4 text. Blank lines and the "REGEDIT4" first line are dropped; anything else
// that is not a [key] line or a value line is kept as a raw line.
Hive ParseHive(std::string_view text);

// Writes REGEDIT4 text: quoted strings for printable UTF-8 REG_SZ data, dword: for 4-byte
// REG_DWORD data, hex: for REG_BINARY and hex(N): for everything else.
std::string SerialiseHive(const Hive& hive);

// Whether a value name can be kept in the file: no control characters.
bool StorableName(std::string_view name);

// Whether a key path ("HKEY_LOCAL_MACHINE\SOFTWARE\...") is well formed under a known root.
bool ValidKeyPath(std::string_view path);

// Whether the key exists: a section names it or a key below it (letter case ignored).
bool KeyExists(const Hive& hive, std::string_view path);

// The key's values in stored order, over all its sections.
std::vector<Value> KeyValues(const Hive& hive, std::string_view path);

// Adds a section for the key when none names it exactly; returns whether it added one.
bool AddKey(Hive& hive, std::string_view path);

// Replaces the data and type of the first value of that name (letter case ignored, the stored
// name kept), or appends the value to the key's last section, adding one when needed. Returns
// false when the value was already stored so (nothing changed).
bool SetValue(Hive& hive, std::string_view path, const Value& value);

// ASCII letter case ignored.
bool SameName(std::string_view a, std::string_view b);

} // namespace hive
