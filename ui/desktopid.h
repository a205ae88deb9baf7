// How the desktop knows the player: the desktop ID that its desktop entry, icon, metainfo and
// MIME package are named by (data/, cmake/Install.cmake), and the file types the entry opens
// (data/mime/). tests/ui/mpris_test.sh holds the program to those files.
#pragma once

inline constexpr const char* kDesktopId = "io.github.ovix.Ovix";

inline constexpr const char* kMimeTypes[] = {
    "audio/x-psg", "audio/x-vtx", "audio/x-azx", "audio/x-ym", "audio/x-ovix-playlist",
};
