// The registry calls the settings store uses, kept in a per-user text file instead of a system
// registry: $XDG_CONFIG_HOME/Brindlemark/Ovix/registry.reg (~/.config when unset), in the
// REGEDIT4 export format so that a user can read and edit it. Names and results follow the
// Win32 calls of the same names; only what the program relies on is provided.
#pragma once

#include <cstdint>

using DWORD = std::uint32_t;
using BYTE = std::uint8_t;
using LONG = std::int32_t;
struct RegistryKey;
using HKEY = RegistryKey*;

// Value types. The type is stored and given back as it is; only the file's notation uses it.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Results (0 is success).
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2; // no such key
inline constexpr LONG ERROR_ACCESS_DENIED = 5;  // the hive file cannot be read or written
inline constexpr LONG ERROR_INVALID_HANDLE = 6; // not an open key
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87; // bad name, path or size
inline constexpr LONG ERROR_MORE_DATA = 234;        // a buffer was too small
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;    // index past the last value

// The roots. Only these two are kept in the file; they never need closing.
extern const HKEY HKEY_LOCAL_MACHINE;
extern const HKEY HKEY_CURRENT_USER;

// Opens the existing key `subkey` (backslash-separated, case-insensitive) below `key`; nullptr
// or "" opens `key` itself. A key exists when it or a key below it is in the file.
// ERROR_FILE_NOT_FOUND when it does not exist or the file cannot be read.
LONG RegOpenKeyA(HKEY key, const char* subkey, HKEY* result);

// Opens `subkey` below `key`, creating it (and so every missing key above it) in the file
// first. Fails (ERROR_ACCESS_DENIED) when the file cannot be written; nothing is changed then.
LONG RegCreateKeyA(HKEY key, const char* subkey, HKEY* result);

// Gives the value at `index` (0 first, in stored order) of the key as it was when opened:
// the name into `name` (*namesize chars including the terminating zero on entry, the name's
// length without it on return), its type (when `type` is not nullptr) and data (when `data`
// is not nullptr; *datasize bytes on entry, the data's length on return; `datasize` may be
// nullptr only when `data` is). `reserved` must be nullptr.
// ERROR_NO_MORE_ITEMS past the last value. ERROR_MORE_DATA when a buffer is too small; unlike
// Win32 the part that fits is still delivered: the name when it fits, else *namesize is the
// needed size (with the zero) and `name` is untouched; the first *datasize bytes of the data,
// with *datasize then the whole data's length.
LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* namesize, DWORD* reserved, DWORD* type,
                   BYTE* data, DWORD* datasize);

// Stores a value: `name` (nullptr or "" is the key's default value; matched ignoring case, the
// first match is replaced in place, else the value is appended), `type`, `datasize` bytes of
// `data`. Names with control characters cannot be kept in the file: ERROR_INVALID_PARAMETER.
// The file is rewritten atomically under a lock; on any failure it stays as it was.
LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD datasize);

// Closes a key opened by RegOpenKeyA or RegCreateKeyA; a root is left open.
LONG RegCloseKey(HKEY key);
