// Whether an output would overwrite one of the songs a run reaches.
#pragma once

#include <string>
#include <vector>

// The first of files, or of the songs a playlist among them names, that is the same file
// (device and inode) as output; empty when none is, or when output does not exist yet. A
// playlist line names the file the playlist routine opens for it: as written when that
// exists, else (relative) beside the playlist.
std::string SongAtOutput(const std::string& output, const std::vector<std::string>& files);
