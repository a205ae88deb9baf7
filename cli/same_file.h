// Whether an output would overwrite one of the songs a run reaches.
#pragma once

#include <string>
#include <vector>

// The first of files, or of the songs a playlist among them names, that is the same file
// (device and inode) as output; empty when none is, or when output does not exist yet. A
// playlist line is looked up as written and, when relative, beside the playlist too, so the
// check holds whichever of the two the player opens.
std::string SongAtOutput(const std::string& output, const std::vector<std::string>& files);
