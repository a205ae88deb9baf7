// The songs a file stands for: itself, or each line of a playlist.
#pragma once

#include <string>
#include <vector>

// file itself, or for a playlist name its lines as the playlist routine takes them. A list
// that cannot be read shows the playlist routine's message and gives no song.
std::vector<std::string> SongsOf(const std::string& file);
