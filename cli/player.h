// ovix-play's run: every file through the Play command's checks, then played (or captured into
// one WAV file) through the engine's own path: PlaySong or PlayPlaylist on a playback thread,
// the wave output, and a message loop that runs the buffer-done step.
#pragma once

#include "cli/boxwatch.h"
#include "cli/options.h"

#include <atomic>
#include <string>
#include <vector>

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;        // a file could not be played, or no output
inline constexpr int kExitUsage = 2;         // a bad command line
inline constexpr int kExitInterrupted = 130; // stopped by Ctrl-C (128 + SIGINT), as shells do

// The caption of the Play command's own messages: the application's name.
inline constexpr const char* kAppName = "Ovix";

// Plays files (or, with a WAV path, renders them) until the end or until interrupted becomes
// nonzero (then stops as the dialog's Stop does). Returns one of the exit statuses above.
int RunPlayer(const PlayOptions& options, const std::vector<std::string>& files,
              const std::atomic<int>& interrupted);

// --info: prints the song-information text of every file (a playlist: of every song it
// lists) on stdout, each followed by an empty line. kExitOk, or kExitFailed when one could
// not be read.
int RunInfo(const PlayOptions& options, const std::vector<std::string>& files);
