// ovix-play --stems DIR: each song rendered once into DIR/NAME.mix.wav, the plain render, and
// DIR/NAME.A.wav, .B.wav, .C.wav, each the render of that channel alone (--mute of the other
// two), with the same options and render plan.
#pragma once

#include "cli/options.h"

#include <atomic>
#include <string>
#include <vector>

// NAME of a song: its file name without folder and extension ("tunes/x.psg" gives "x").
std::string StemName(const std::string& song);

// Renders every song of files (playlists expanded) into options.stemsdir, creating the folder
// if it is missing. Returns one of the exit statuses of cli/player.h, the worst of all songs.
int RunStems(const PlayOptions& options, const std::vector<std::string>& files,
             const std::atomic<int>& interrupted);
