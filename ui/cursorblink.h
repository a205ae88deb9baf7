// The text cursor blinks while the user works with the program and, as on GNOME, stops
// blinking (it stays shown) after a while without input: a player left to play does not wake
// twice a second to repaint a cursor no one is looking at.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

inline constexpr auto kCursorBlinkTimeout = std::chrono::seconds(10);

class CursorBlinkTimeout final : public QObject {
  public:
    // Watches the application's input from now on (user-interface thread, with the
    // application running); `timeout` without a key, click or wheel ends the blinking.
    explicit CursorBlinkTimeout(std::chrono::milliseconds timeout = kCursorBlinkTimeout);
    ~CursorBlinkTimeout() override; // the blinking as it was

    bool Blinking() const { return !stopped_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Stop();
    QTimer idle_;
    int flashtime_; // the platform's, restored at the next input
    bool stopped_ = false;
};
