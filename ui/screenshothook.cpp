/*
 * Checks the Play button and the song's progress at each call, and once both show a song under way
 * saves one picture and ends the dialog.
 */
#include "ui/screenshothook.h"

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <cstdlib>

#include "engine/session.h"
#include "ui/playerdialog.h"

namespace {
// Far enough into the song that the progress slider has visibly moved.
constexpr uint32_t kShotPercent = 3;
bool taken = false;
} // namespace

void MaybeScreenshotPlaying(PlayerDialog& dialog) {
    const char* file = std::getenv("OVIX_SCREENSHOT_PLAYING");
    if (taken || !file || !*file || !dialog.Window()) return;
    if (!dialog.m_playButton.IsWindowEnabled() || dialog.m_playButton.GetWindowText() != "&Stop" ||
        session.progresspercent.load() < kShotPercent)
        return;
    // Set before the grab, so a later call cannot take a second picture.
    taken = true;
    dialog.Window()->grab().save(QString::fromLocal8Bit(file), "PNG");
    dialog.EndDialog(IDCANCEL);
}
