// Reading a whole song or playlist file into memory, with a bound on its size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The largest song or playlist file read: far above any real tune, and it keeps songsize in
// 32 bits and memory bounded (bytes).
inline constexpr uint64_t kMaxSongFileBytes = 64u << 20;

enum class ReadResult { Ok, CannotOpen, CannotRead, TooLarge, NoMemory };

// Reads the file named by path (as given, no case change) into bytes. On failure bytes is
// empty. A folder, a pipe or a short read give CannotRead; a buffer that cannot be had (an
// address-space limit), NoMemory.
ReadResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

// Opens the file and closes it again: Ok or CannotOpen.
ReadResult TestOpen(const std::string& path);

// Shows the message for a failed read (not for CannotOpen, whose box the callers differ on).
void ShowReadFailure(ReadResult result, const std::string& path);

// The copy of text with A to Z made a to z; used only to test names for ".psg" and the like.
std::string LowerAscii(const std::string& text);
