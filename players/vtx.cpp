// Placeholder until the VTX player is in: the file is reported as not playable.
#include "players/vtx.h"

#include "platform/msgbox/msgbox.h"

void PlayVtx() {
    ShowMessageBox("not a valid .vtx file, aborting", nullptr, BoxIcon::None);
}
