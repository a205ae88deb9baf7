// The Play command's checks on a file name, shared by the desktop dialog and ovix-play: a
// name is played only when it names a supported kind of file and the file opens.
#pragma once

#include <string>

enum class PlayCheck {
    Ok,
    EmptyName,   // "Please, enter the filename."
    Unsupported, // none of ".azx", ".psg", ".vtx", ".ym", ".pl" in the lower-cased name
    CannotOpen,  // "Can't open the file."
};

// The refusal text shown for result (an empty text for Ok).
const char* PlayCheckMessage(PlayCheck result);

// Checks name: empty, then the kind by the lower-cased name (".azx", ".psg", ".vtx", ".ym",
// ".pl" anywhere in it), then that it opens for reading as a regular file. The open uses the name
// as given: file systems here tell case apart, so a lower-cased copy might name nothing.
PlayCheck CheckPlayName(const std::string& name);

// True when the lower-cased name holds ".pl" (also ".pls", or a folder "x.plus"): it is played
// by the playlist routine, otherwise by the song loader.
bool IsPlaylistName(const std::string& name);
