// The songs a file stands for: itself, or each line of a playlist.
#pragma once

#include <string>
#include <vector>

// file itself, or for a playlist name the songs of its lines as the playlist routine takes
// them (a relative line as written, else from the playlist's folder). A list that cannot be
// read shows the playlist routine's message and gives no song.
std::vector<std::string> SongsOf(const std::string& file);
