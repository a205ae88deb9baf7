// The hive's file: where it lives, reading it, and changing it safely while another running
// player may do the same.
#pragma once

#include "platform/registry/hive.h"

#include <functional>
#include <string>

namespace hive {

// $XDG_CONFIG_HOME/Brindlemark/Ovix/registry.reg, or ~/.config/... when XDG_CONFIG_HOME is
// unset or not an absolute path. Empty when neither gives a folder.
std::string HiveFilePath();

// Files larger than this are not ours to read or rewrite (a registry of settings is small).
inline constexpr std::size_t kMaxHiveBytes = 16u << 20;

enum class LoadResult { Loaded, Missing, Unreadable };

// Reads and parses the file, or gives the hive kept from the last read or write when the file
// is still the same (device, inode, size, times). A missing file gives an empty hive (Missing);
// an unreadable or oversized one, or anything but a regular file (a FIFO, a device), gives an
// empty hive too (Unreadable), which must then not be written back.
LoadResult LoadHive(Hive& out);

// How many times the file has been read since the program started.
std::size_t HiveFileReads();

// Under the lock, rereads the file, runs `change` on it and, when `change` returns true,
// replaces the file atomically with the result (temporary file beside it, fsync, rename).
// A symbolic link is written through: the file it leads to is replaced, the link kept.
// Temporary files a killed save left beside the file are removed first. Creates the folder
// when missing. `after` receives the hive as it now stands.
// ERROR_SUCCESS, or ERROR_ACCESS_DENIED with the file left as it was.
LONG UpdateHive(const std::function<bool(Hive&)>& change, Hive* after = nullptr);

} // namespace hive
