#include "ui/playerapp.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include "platform/window/boxpresenter.h"
#include "players/vtx_exchange.h"
#include "ui/cursorblink.h"
#include "ui/desktopid.h"
#include "ui/help.h"
#include "ui/mpris.h"
#include "ui/playbackthread.h"
#include "ui/playerdialog.h"
#include "ui/resources.h"

PlayerApp::PlayerApp() : WinApp(OvixResources()) {}

PlayerApp::~PlayerApp() = default;

void PlayerApp::OnHelp() {
    OpenHelp();
}

bool PlayerApp::InitInstance() {
    // Before any window: the window manager and the media widgets match the program to its
    // installed desktop entry (name, icon) by it.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    // The three-dimensional control look is this desktop's own: nothing to turn on.
    const CursorBlinkTimeout blink;
    PlayerDialog dialog;
    const MprisService mpris(dialog);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    CancelTarnokExchange(); // a VTX song awaiting tarnok ends at once, without its message
    // A song still playing is stopped and its thread awaited: its output winds down through the
    // dialog's buffer-done messages, and a box it shows meanwhile must still be served.
    StopPlaybackAndWait([] {
        QCoreApplication::processEvents();
        ServePendingBoxes();
    });
    m_pMainWnd = nullptr;
    return false;
}
