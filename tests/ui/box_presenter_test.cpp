// The desktop message boxes: captions, owners and icons, and boxes asked for on other threads.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "engine/session.h"
#include "engine/waveout.h"
#include "platform/audio/test_device.h"
#include "platform/window/boxpresenter.h"
#include "tests/ui/qt_environment.h"
#include "ui/playerdialog.h"

namespace {
struct Shown {
    std::string caption;
    std::string text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* owner = nullptr;
    bool windowmodal = false;
};

class BoxPresenterTest : public FreshSettingsTest {
  protected:
    void SetUp() override {
        FreshSettingsTest::SetUp();
        ASSERT_TRUE(dialog_.Create());
        InstallDesktopBoxPresenter("Ovix",
                                   [this] { return static_cast<QWidget*>(dialog_.Window()); });
        SetBoxShownObserver([this](QMessageBox& box, const MessageBoxRequest&) {
            shown_.push_back({box.windowTitle().toStdString(), box.text().toStdString(), box.icon(),
                              box.parentWidget(), box.windowModality() == Qt::WindowModal});
            count_ = static_cast<int>(shown_.size());
            if (!deferok_) {
                box.button(QMessageBox::Ok)->click();
                return;
            }
            // As the user clicks: once the box's own loop waits for it.
            QTimer::singleShot(0, &box, [this, &box] {
                okinloop_.push_back(box.isVisible() && QThread::currentThread()->loopLevel() > 0);
                box.button(QMessageBox::Ok)->click();
            });
        });
    }
    void TearDown() override {
        SetBoxShownObserver(nullptr);
        RemoveDesktopBoxPresenter();
        FreshSettingsTest::TearDown();
    }
    PlayerDialog dialog_;
    bool deferok_ = false;
    std::vector<bool> okinloop_; // per deferred OK: clicked inside the box's waiting loop
    std::vector<Shown> shown_;
    std::atomic<int> count_{0};
};

TEST_F(BoxPresenterTest, DialogBoxesCarryTheApplicationsNameAndTheDialogAsOwner) {
    ShowMessageBox("Can't open the file.", nullptr, BoxIcon::None, BoxOwner::Dialog);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].caption, "Ovix");
    EXPECT_EQ(shown_[0].text, "Can't open the file.");
    EXPECT_EQ(shown_[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(shown_[0].owner, dialog_.Window());
    EXPECT_TRUE(shown_[0].windowmodal);
}

TEST_F(BoxPresenterTest, OwnerlessBoxesKeepTheirCaptionAndIcon) {
    const std::pair<BoxIcon, QMessageBox::Icon> icons[] = {
        {BoxIcon::Warning, QMessageBox::Warning},
        {BoxIcon::Error, QMessageBox::Critical},
        {BoxIcon::Information, QMessageBox::Information}};
    for (const auto& [icon, shownicon] : icons)
        ShowMessageBox("text", "Current Song Info", icon);
    ShowMessageBox("couldn't open wave device", nullptr, BoxIcon::None);
    ASSERT_EQ(shown_.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shown_[i].icon, icons[i].second);
        EXPECT_EQ(shown_[i].caption, "Current Song Info");
        EXPECT_EQ(shown_[i].owner, nullptr);
        EXPECT_FALSE(shown_[i].windowmodal);
    }
    EXPECT_EQ(shown_[3].caption, "") << "the desktop's default caption";
}

TEST_F(BoxPresenterTest, BoxFromAnotherThreadIsShownByAWaitLoopWhileTheCallerWaits) {
    std::atomic<bool> returned{false};
    std::thread player([&] {
        ShowMessageBox("couldn't write the buffer 5!", nullptr, BoxIcon::None);
        returned = true;
    });
    // As BufferDone's 1 ms poll does: no event loop, only the hook.
    while (!returned) {
        ServePendingBoxes();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    player.join();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "couldn't write the buffer 5!");
}

// OK clicked while the box waits ends the box's loop and releases its caller, whoever owns the
// box and whichever thread asked for it. A loop that OK never ends would hang here: the
// watchdog fails the run instead.
TEST_F(BoxPresenterTest, OkClickedWhileTheBoxWaitsEndsIt) {
    deferok_ = true;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        std::fprintf(stderr, "FAILED: OK did not end the box's loop\n");
        std::_Exit(1);
    });
    watchdog.start(10000);
    ShowMessageBox("Can't open the file.", nullptr, BoxIcon::None, BoxOwner::Dialog);
    ShowMessageBox("Title: x", "Current Song Info", BoxIcon::Information);
    std::atomic<bool> returned{false};
    std::thread player([&] {
        ShowMessageBox("couldn't write the buffer 5!", nullptr, BoxIcon::None);
        returned = true;
    });
    while (!returned) {
        ServePendingBoxes();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    player.join();
    EXPECT_EQ(shown_.size(), 3u);
    EXPECT_EQ(okinloop_, std::vector<bool>(3, true));
}

// Takes the device's messages; the test runs the buffer-done step itself.
struct SilentTarget final : WaveTarget {
    void PostWaveDone(WaveHeader*) override {}
};

// BufferDone's wait for the next packet blocks on the user-interface thread; a box that the
// playback thread asks for meanwhile wakes it (the dialog's hook shows it), and the packet
// handed over after it ends the wait. A wait that missed the box would hold both threads: the
// watchdog fails the run instead.
TEST_F(BoxPresenterTest, BoxAskedForWhileBufferDoneWaitsForAPacketIsShown) {
    std::mutex watchmutex;
    std::condition_variable watchdone;
    bool done = false;
    std::thread watchdog([&] { // not a timer: the event loop does not run in the wait
        std::unique_lock lock(watchmutex);
        if (!watchdone.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
            std::fprintf(stderr,
                         "FAILED: the box asked for during BufferDone's wait was not shown\n");
            std::_Exit(1);
        }
    });
    SilentTarget target;
    SetAudioDevice("test");
    ResetTestDevice();
    session.callbackwindow = &target;
    session.maxpacket = 2;
    SetupSession();
    OpenWaveOutput();
    ASSERT_TRUE(BeginAlternation());  // the first packet came in time
    ASSERT_EQ(FinishTestBuffer(), 1); // its buffer is home; the renderer owes the next packet
    std::thread player([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // BufferDone waits by now
        ShowMessageBox("couldn't write the buffer 5!", nullptr, BoxIcon::None);
        session.readyflag = 1;
        WakeWaveOutputWaits();
    });
    EXPECT_EQ(BufferDone(), 0);
    player.join();
    {
        std::lock_guard lock(watchmutex);
        done = true;
    }
    watchdone.notify_all();
    watchdog.join();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "couldn't write the buffer 5!");
    session.stopflag = 1;
    WaitWaveOutputEnd();
    session.stopflag = 0;
    session.callbackwindow = nullptr;
    FreeSession();
    SetAudioDevice("");
}

TEST_F(BoxPresenterTest, CallerWaitingWhenThePresenterGoesIsReleased) {
    std::thread player([] { ShowMessageBox("late", nullptr, BoxIcon::None); });
    RemoveDesktopBoxPresenter(); // the caller is released whether it queued before or after
    player.join();
    EXPECT_TRUE(shown_.empty());
}
// Notes every message box that the desktop blocks behind a modal window.
class BlockedBoxes : public QObject {
  public:
    int blocked = 0;
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::WindowBlocked && qobject_cast<QMessageBox*>(object)) ++blocked;
        return false;
    }
};

// A box of the playback side that comes while About or the open-file dialog is up must still
// take the user's click, or its thread (and the buffer-done step) waits for ever.
TEST_F(BoxPresenterTest, OwnerlessBoxIsNotBlockedBehindAnOpenModalWindow) {
    BlockedBoxes watch;
    qApp->installEventFilter(&watch);
    QDialog modal;
    QTimer::singleShot(0, [&] {
        ShowMessageBox("offset: 1", nullptr, BoxIcon::None);
        modal.reject();
    });
    modal.exec();
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(watch.blocked, 0);
}
} // namespace
