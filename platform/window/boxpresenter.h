// The desktop presenter of the program's message boxes (platform/msgbox). Boxes are widgets,
// so only the user-interface thread shows them: a box asked for on another thread is queued to
// it, and the asking thread waits until the box has been dismissed.
#pragma once

#include <functional>
#include <string>

#include "platform/msgbox/msgbox.h"

class QWidget;
class QMessageBox;

// Installs the presenter (user-interface thread, with the desktop application running).
// BoxOwner::Dialog boxes are captioned `appname` and owned, window-modal, by `mainwindow()`;
// BoxOwner::None boxes have no owner (every window stays usable) and their own caption, or
// none (the desktop's default) when they ask for the default.
void InstallDesktopBoxPresenter(std::string appname, std::function<QWidget*()> mainwindow);

// Back to the console presenter; boxes still queued are written to the console and their
// callers released.
void RemoveDesktopBoxPresenter();

// The hook for waits on the user-interface thread that do not return to the event loop (the
// wave output's wait in BufferDone, the wait for the playback thread at exit): shows each
// box another thread has queued and returns when all are dismissed. Cheap when none is queued;
// does nothing on any other thread.
void ServePendingBoxes();

// Called on the asking thread each time a box has been queued for the user-interface thread
// (nullptr: none), so that a wait there that blocks can wake to serve it.
void SetBoxQueuedNotifier(void (*notify)());

// Tests: called with every box once it is shown (it may close it); nullptr for none.
void SetBoxShownObserver(std::function<void(QMessageBox&, const MessageBoxRequest&)> observer);
