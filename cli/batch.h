// Batch rendering: the output names a folder, and each song (playlists expanded) is rendered
// into DIR/NAME.EXT by a child ovix-play of its own (the engine is one instance per process),
// several at once. A driver above the single render, not a second player.
#pragma once

#include "cli/options.h"

#include <atomic>
#include <string>
#include <vector>

// True when options.wavpath names a folder: it ends with '/' or is an existing folder.
bool IsBatchOutput(const std::string& path);

// The file name a song gets: its name without folder and extension, then ".EXT"; taken names
// get "-2", "-3"... (so two songs of one name both get a file). taken holds the names given.
std::string BatchFileName(const std::string& song, const std::string& extension,
                          std::vector<std::string>& taken);

// The arguments of the child that renders song into output with the same settings.
std::vector<std::string> RenderArgs(const PlayOptions& options, const std::string& song,
                                    const std::string& output);

// Renders every song into the folder options.wavpath; program is this program's path. The
// worst exit status of all songs (kExitInterrupted when stop became nonzero).
int RunBatch(const PlayOptions& options, const std::vector<std::string>& files,
             const std::string& program, const std::atomic<int>& stop);
