/*
 * Switches the application-wide cursor flash time between the platform's value and 0. An
 * application event filter restarts a single-shot idle timer at each input; its timeout calls
 * Stop(), and the next input or the destructor puts the saved value back.
 */
#include "ui/cursorblink.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

CursorBlinkTimeout::CursorBlinkTimeout(std::chrono::milliseconds timeout)
    : flashtime_(QGuiApplication::styleHints()->cursorFlashTime()) {
    idle_.setSingleShot(true);
    idle_.setInterval(timeout);
    idle_.setTimerType(Qt::VeryCoarseTimer);
    connect(&idle_, &QTimer::timeout, this, [this] { Stop(); });
    qApp->installEventFilter(this);
    idle_.start();
}

CursorBlinkTimeout::~CursorBlinkTimeout() {
    if (qApp) qApp->removeEventFilter(this);
    if (stopped_) QGuiApplication::styleHints()->setCursorFlashTime(flashtime_);
}

void CursorBlinkTimeout::Stop() {
    // Where the platform's cursor does not blink, stopped_ stays false, so nothing is written now
    // or restored later.
    if (stopped_ || flashtime_ <= 0) return;
    stopped_ = true;
    // A flash time of 0: the edits show their cursor steadily (they follow the change).
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

bool CursorBlinkTimeout::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::InputMethod:
        if (stopped_) {
            stopped_ = false;
            QGuiApplication::styleHints()->setCursorFlashTime(flashtime_);
        }
        idle_.start();
        break;
    default:
        break;
    }
    // The base returns false, so the watched event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}
