// What the playback tests of the dialog share: a PlayerDialog on the test wave device, whose
// clock the test plays one buffer at a time, songs built in code in a private folder, and
// every message box recorded (and closed with OK once its loop waits, unless a test takes it
// over).
#pragma once

#include <QMessageBox>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/qt_environment.h"
#include "ui/playerdialog.h"

struct ShownBox {
    std::string caption;
    std::string text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool owned = false;       // owned by the dialog (window-modal)
    bool playenabled = false; // the Play button's state while the box was shown
    bool inwavedone = false;  // shown from within the buffer-done message's handler
};

// The dialog's playback look (the rows of the state table).
struct Look {
    std::string play;
    bool playenabled = false;
    bool choices = false; // the output, rate and pan combos (all alike, or the test fails)
    bool info = false;
    bool operator==(const Look&) const = default;
};
inline const Look kIdle{"&Play", true, true, false};
inline const Look kStarting{"&Stop", false, true, false};
inline const Look kPlaying{"&Stop", true, false, true};
inline const Look kStopping{"&Play", false, false, true};
void PrintTo(const Look& look, std::ostream* os);

// A PlayerDialog that notes whether a buffer-done message is being handled.
class WatchedDialog : public PlayerDialog {
  public:
    int wavedonedepth = 0;

  protected:
    bool OnMessage(uint32_t message, uintptr_t wparam, intptr_t lparam, intptr_t& result) override;
};

class PlaybackTest : public FreshSettingsTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the dialog from the settings written so far (small packets: maxpacket 2).
    void Open();
    // Runs the program's own start (PlayerApp::InitInstance: the main dialog run by DoModal)
    // and `script` inside the dialog's loop; the dialog ends with Exit after the script unless
    // the script ended it. Meanwhile LookNow and the box records see that dialog.
    void RunModal(const std::function<void(PlayerDialog&)>& script);
    // A file in the private folder; its full path.
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);
    // A PSG song of `frames` frames that sounds channel A.
    std::string WritePsg(const std::string& name, int frames);
    // Types the name and presses Play (or Stop).
    void PressPlay(const std::string& name);
    void PressPlay();
    Look LookNow() const;

    // Plays the test device one buffer at a time, serving the dialog's messages in between,
    // until pred holds; false after a generous bound. `each` runs after every pass.
    bool PlayUntil(const std::function<bool()>& pred, const std::function<void()>& each = {});
    // Plays `buffers` device buffers, serving the messages.
    void PlayBuffers(int buffers);

    // The dialog the helpers look at: dialog_, or the one RunModal runs.
    PlayerDialog& Shown() const { return modal_ ? *modal_ : *dialog_; }

    std::unique_ptr<WatchedDialog> dialog_;
    PlayerDialog* modal_ = nullptr;
    std::vector<ShownBox> boxes_;
    // When set, runs with each box instead of closing it at once; it must close the box.
    std::function<void(QMessageBox&)> onbox_;
    std::string dir_;
};
