// tools/screenshot-playing.sh: with OVIX_SCREENSHOT_PLAYING=file, the dialog grabs itself into
// that PNG once a song has played a little in the Playing look, then ends (Exit, unsaved).
#pragma once

class PlayerDialog;

// Called after every buffer-done message; nothing without the variable.
void MaybeScreenshotPlaying(PlayerDialog& dialog);
