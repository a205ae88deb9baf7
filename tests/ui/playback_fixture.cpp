/*
 * Runs the real dialog and playback thread while the test controls the device's time. A press of
 * Play starts the thread, FinishTestBuffer ends a queued buffer, and processEvents lets the dialog
 * handle the messages that follow; the waiting helpers repeat these steps. Settings must be
 * written before Open creates the dialog, and playback must have ended before the dialog is
 * destroyed. The session and the playlist state are global, so SetUp and TearDown reset them
 * around a test.
 */
#include "tests/ui/playback_fixture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>

#include "engine/session.h"
#include "platform/audio/test_device.h"
#include "platform/window/boxpresenter.h"
#include "players/song.h"
#include "ui/playbackthread.h"
#include "ui/playerapp.h"
#include "ui/resources.h"
#include "ui/settings/settings_store.h"

// The test framework finds this by its name and uses it in failure messages. kStarting prints as
// {&Stop disabled, choices enabled, Info disabled}.
void PrintTo(const Look& look, std::ostream* os) {
    *os << "{" << look.play << (look.playenabled ? " enabled" : " disabled")
        << (look.choices ? ", choices enabled" : ", choices disabled")
        << (look.info ? ", Info enabled}" : ", Info disabled}");
}

// Counts depth instead of setting a flag because a handler that waits can serve messages, and so
// be entered again. When the inner call returns, the count falls from 2 to 1 and the outer one
// still shows as running.
bool WatchedDialog::OnMessage(uint32_t message, uintptr_t wparam, intptr_t lparam,
                              intptr_t& result) {
    if (message != kMsgWaveDone) return PlayerDialog::OnMessage(message, wparam, lparam, result);
    ++wavedonedepth;
    const bool handled = PlayerDialog::OnMessage(message, wparam, lparam, result);
    --wavedonedepth;
    return handled;
}

void PlaybackTest::SetUp() {
    FreshSettingsTest::SetUp();
    dir_ = folder_ + "/songs";
    std::filesystem::create_directory(dir_);
    SetAudioDevice("test");
    ResetTestDevice();
    session.stopflag = 0;
    session.playingflag = 0;
    session.progresspercent = 0;
    playlistflag = 0;
    nowplaying.Clear();
    WriteSetting("maxpacket", "2");
    WriteSetting("output", "3");    // 8bit/mono
    WriteSetting("frequency", "1"); // 22khz: small buffers, quick to render
    // The owner is looked up when a box is shown, not now: dialog_ is still empty here and is
    // replaced by Open.
    InstallDesktopBoxPresenter("Ovix", [this]() -> QWidget* {
        return dialog_ ? static_cast<QWidget*>(dialog_->Window()) : nullptr;
    });
    SetBoxShownObserver([this](QMessageBox& box, const MessageBoxRequest&) {
        // Shown() dereferences dialog_ when modal_ is null, so it may be called just when one of
        // them exists.
        const bool shown = dialog_ || modal_;
        // Recorded before the box is closed, because the Play button's state and the handler depth
        // matter while it is up. The values follow the member order of ShownBox.
        boxes_.push_back({box.windowTitle().toStdString(), box.text().toStdString(), box.icon(),
                          box.windowModality() == Qt::WindowModal,
                          shown && Shown().m_playButton.IsWindowEnabled(),
                          dialog_ && dialog_->wavedonedepth > 0});
        // The timer has the box as its context object, so it is dropped if the box is destroyed
        // first and the captured reference is not used afterwards.
        if (onbox_)
            onbox_(box);
        else // as the user does: once the box's own loop waits
            QTimer::singleShot(0, &box, [&box] { box.button(QMessageBox::Ok)->click(); });
    });
}

void PlaybackTest::TearDown() {
    // A test's own box handler may refer to locals of a body that has ended. From here on, boxes
    // are closed with OK by the default path.
    onbox_ = nullptr;
    // The playback winds down through the device's messages; nothing may outlive the dialog.
    StopPlaybackAndWait([] {
        // The thread may be waiting for the device, and the test is what moves it, so buffers must
        // go on ending during the wait.
        FinishTestBuffer();
        QCoreApplication::processEvents();
        ServePendingBoxes();
    });
    dialog_.reset();
    // The observer captures this fixture, so it must not outlive it. It goes after the dialog, so
    // boxes shown until then are still recorded and closed.
    SetBoxShownObserver(nullptr);
    RemoveDesktopBoxPresenter();
    ResetTestDevice();
    SetAudioDevice("");
    session.stopflag = 0;
    session.callbackwindow = nullptr;
    FreshSettingsTest::TearDown();
}

namespace {
// The program's application object, its start made callable (the test has its own QApplication).
class ModalApp : public PlayerApp {
  public:
    using PlayerApp::InitInstance;
};
} // namespace

void PlaybackTest::RunModal(const std::function<void(PlayerDialog&)>& script) {
    ModalApp app;
    InstallDesktopBoxPresenter("Ovix", []() -> QWidget* {
        return CurrentApp() && CurrentApp()->m_pMainWnd ? CurrentApp()->m_pMainWnd->Window()
                                                        : nullptr;
    });
    bool ran = false;
    // Queued before InitInstance blocks, so it fires once the dialog's loop runs. Capturing locals
    // by reference works because InitInstance returns after the script is done.
    QTimer::singleShot(0, [&] {
        auto* dialog = static_cast<PlayerDialog*>(CurrentApp()->m_pMainWnd);
        if (!dialog) return;
        ran = true;
        // Points Shown() at the modal dialog, so PressPlay, LookNow and the box records work on it
        // without dialog_.
        modal_ = dialog;
        script(*dialog);
        // InitInstance waits for a playback thread: it must have wound down first.
        StopPlaybackAndWait([] {
            FinishTestBuffer();
            QCoreApplication::processEvents();
        });
        modal_ = nullptr;
        // Without this the dialog's loop would go on and InitInstance would not return.
        if (!dialog->IsEnded()) dialog->SendMessage(kMsgCommand, IDCANCEL);
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(ran) << "the script never ran inside the dialog's loop";
}

void PlaybackTest::Open() {
    // Stored before Create, so a box raised during creation already finds its owner.
    dialog_ = std::make_unique<WatchedDialog>();
    ASSERT_TRUE(dialog_->Create());
}

std::string PlaybackTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_ + "/" + name;
    // Lets a name carry its own folders, such as TUNES/SONG.PSG. The stream is a temporary that is
    // closed at the end of its statement, so the file is complete when the path is returned.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string PlaybackTest::WritePsg(const std::string& name, int frames) {
    // Each frame is 0xFF followed by register and value pairs for registers 0, 7 and 8. Register 0
    // takes the frame number cut to a byte, so frame 300 writes 44.
    std::vector<uint8_t> file = {'P', 'S', 'G', 0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int f = 0; f < frames; ++f)
        file.insert(file.end(), {0xFF, 0, static_cast<uint8_t>(f), 7, 0x3E, 8, 15});
    return WriteFile(name, file);
}

void PlaybackTest::PressPlay(const std::string& name) {
    Shown().m_filenameEdit.SetWindowText(name);
    PressPlay();
}

void PlaybackTest::PressPlay() {
    // A real click, so a disabled button ignores it, and the handler has run, with any box it
    // showed, when this returns.
    QTest::mouseClick(Shown().m_playButton.Widget(), Qt::LeftButton);
}

Look PlaybackTest::LookNow() const {
    PlayerDialog& d = Shown();
    const bool choices = d.m_outputCombo.IsWindowEnabled();
    for (const ComboBox* c :
         {&d.m_frequencyCombo, &d.m_balanceACombo, &d.m_balanceBCombo, &d.m_balanceCCombo})
        EXPECT_EQ(c->IsWindowEnabled(), choices) << "the five combos go together";
    return {d.m_playButton.GetWindowText(), d.m_playButton.IsWindowEnabled(), choices,
            d.m_infoButton.IsWindowEnabled()};
}

bool PlaybackTest::PlayUntil(const std::function<bool()>& pred, const std::function<void()>& each) {
    // The condition is tested before a buffer is ended, so one that already holds costs no playing
    // time. The bound turns a stuck playback into a failed test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        FinishTestBuffer(); // nothing when no buffer is queued
        QCoreApplication::processEvents();
        if (each) each();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A pass with no queued buffer ends nothing, so `buffers` is an upper limit on what is played.
void PlaybackTest::PlayBuffers(int buffers) {
    for (int i = 0; i < buffers; ++i) {
        FinishTestBuffer();
        // Serve the message (and whatever it waits for) before the next buffer ends.
        for (int pass = 0; pass < 5; ++pass) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}
