// Play and Stop, the buffer-done message and the dialog's playback looks.
#include "ui/playerdialog.h"

// The Play command: run by the Play button and, for a file named on the command line, by
// OnInitDialog. Playback control comes next; until then the command leaves the dialog Idle.
void PlayerDialog::OnPlay() {}
