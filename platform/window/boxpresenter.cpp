#include "platform/window/boxpresenter.h"

#include "platform/window/dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {
struct Pending {
    MessageBoxRequest box;
    bool done = false;
};

std::mutex queuelock;
std::condition_variable queuedone;
std::deque<Pending*> queue; // under queuelock
bool accepting = false;     // under queuelock
std::atomic<void (*)()> queuednotifier{nullptr};

// User-interface thread only.
std::string appname;
std::function<QWidget*()> mainwindow;
std::function<void(QMessageBox&, const MessageBoxRequest&)> observer;

QMessageBox::Icon IconOf(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Warning:
        return QMessageBox::Warning;
    case BoxIcon::Error:
        return QMessageBox::Critical;
    case BoxIcon::Information:
        return QMessageBox::Information;
    case BoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

bool OnGuiThread() {
    return qApp && QThread::currentThread() == qApp->thread();
}

// Shows the box and returns when it has been dismissed. Its own loop, not exec(): a box
// without owner must leave the other windows usable, as on the desktop it was designed for.
void ShowNow(const MessageBoxRequest& box) {
    QWidget* owner = box.owner == BoxOwner::Dialog && mainwindow ? mainwindow() : nullptr;
    const QString caption = QString::fromStdString(
        box.owner == BoxOwner::Dialog ? appname : (box.hascaption ? box.caption : std::string()));
    QMessageBox message(IconOf(box.icon), caption, QString::fromStdString(box.text),
                        QMessageBox::Ok, owner);
    // Without owner it leaves the windows usable; but with a modal window up (About, the
    // open-file dialog) it would be blocked behind it, so it goes on top of that one.
    message.setWindowModality(owner                               ? Qt::WindowModal
                              : QApplication::activeModalWidget() ? Qt::ApplicationModal
                                                                  : Qt::NonModal);
    QEventLoop loop;
    QObject::connect(&message, &QDialog::finished, &loop, &QEventLoop::quit);
    message.show();
    // Centred on its owner, or on the screen when the owner is not up yet (a box of the
    // dialog's start) or there is none. Placed once shown: the box takes its size only then.
    QRect area = owner && owner->isVisible() ? owner->frameGeometry() : QRect();
    if (!area.isValid() && message.screen()) area = message.screen()->availableGeometry();
    if (area.isValid()) {
        const QSize size = message.frameGeometry().size();
        message.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    if (observer) observer(message, box);
    if (message.isVisible()) loop.exec();
}

void Present(const MessageBoxRequest& box) {
    if (OnGuiThread()) {
        ShowNow(box);
        return;
    }
    Pending pending{box};
    {
        std::lock_guard lock(queuelock);
        if (!accepting) {
            ConsoleBoxPresenter(box);
            return;
        }
        queue.push_back(&pending);
    }
    // Wakes the event loop; a wait loop on the user-interface thread serves it by the hook.
    QMetaObject::invokeMethod(
        qApp, [] { ServePendingBoxes(); }, Qt::QueuedConnection);
    if (void (*notify)() = queuednotifier.load()) notify();
    std::unique_lock lock(queuelock);
    queuedone.wait(lock, [&] { return pending.done; });
}

void Release(Pending* pending) {
    std::lock_guard lock(queuelock);
    pending->done = true;
    queuedone.notify_all();
}
} // namespace

void InstallDesktopBoxPresenter(std::string name, std::function<QWidget*()> window) {
    appname = std::move(name);
    mainwindow = std::move(window);
    {
        std::lock_guard lock(queuelock);
        accepting = true;
    }
    SetBoxPresenter(Present);
}

void RemoveDesktopBoxPresenter() {
    SetBoxPresenter(nullptr);
    std::deque<Pending*> left;
    {
        std::lock_guard lock(queuelock);
        accepting = false;
        left.swap(queue);
    }
    for (Pending* pending : left) {
        ConsoleBoxPresenter(pending->box);
        Release(pending);
    }
    mainwindow = nullptr;
}

void ServePendingBoxes() {
    if (!OnGuiThread()) return;
    for (;;) {
        Pending* next = nullptr;
        {
            std::lock_guard lock(queuelock);
            if (queue.empty()) return;
            next = queue.front();
            queue.pop_front();
        }
        {
            // Its thread waits for it: nothing posted may run under it and wait for that thread.
            PostedMessageHold hold;
            ShowNow(next->box);
        }
        Release(next);
    }
}

void SetBoxQueuedNotifier(void (*notify)()) {
    queuednotifier = notify;
}

void SetBoxShownObserver(std::function<void(QMessageBox&, const MessageBoxRequest&)> o) {
    observer = std::move(o);
}
