// The end of the run with a song still playing: a stop is requested and the thread awaited,
// while boxes it asks for meanwhile are still shown.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <chrono>
#include <thread>

#include "engine/session.h"
#include "platform/window/boxpresenter.h"
#include "players/song.h"
#include "tests/ui/qt_environment.h"
#include "ui/playbackthread.h"

namespace {
TEST(PlaybackThread, EndOfRunRequestsAStopAndWaitsServingBoxes) {
    InstallDesktopBoxPresenter("Ovix", [] { return static_cast<QWidget*>(nullptr); });
    int boxes = 0;
    SetBoxShownObserver([&boxes](QMessageBox& box, const MessageBoxRequest&) {
        ++boxes;
        box.button(QMessageBox::Ok)->click();
    });
    session.stopflag = 0;
    playlistflag = 1;
    std::atomic<bool> finished{false};
    ASSERT_TRUE(StartPlaybackThread([&finished] {
        while (session.stopflag.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ShowMessageBox("couldn't write the buffer 5!", nullptr, BoxIcon::None);
        finished = true;
    }));
    EXPECT_FALSE(StartPlaybackThread([] {})) << "one playback thread at a time";
    StopPlaybackAndWait([] {
        QCoreApplication::processEvents();
        ServePendingBoxes();
    });
    EXPECT_TRUE(finished);
    EXPECT_FALSE(PlaybackThreadRunning());
    EXPECT_EQ(playlistflag.load(), 0);
    EXPECT_EQ(boxes, 1);
    SetBoxShownObserver(nullptr);
    RemoveDesktopBoxPresenter();
    session.stopflag = 0;
    StopPlaybackAndWait(nullptr); // nothing left to wait for
}
// A VTX song is unpacked before it opens its output, and opening the output clears stopflag;
// a playlist sets playlistflag as it starts. A stop asked for before either must still end it.
TEST(PlaybackThread, EndOfRunStopsASongThatOpensItsOutputAfterTheRequest) {
    session.stopflag = 0;
    playlistflag = 0;
    std::atomic<bool> stoppedagain{false};
    ASSERT_TRUE(StartPlaybackThread([&stoppedagain] {
        while (session.stopflag.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        session.stopflag = 0; // the output opens
        playlistflag = 1;     // the list begins
        // Plays until stopped; the bound only keeps a failing test from hanging.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (session.stopflag.load() != 0 && playlistflag.load() == 0) {
                stoppedagain = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }));
    StopPlaybackAndWait(nullptr);
    EXPECT_TRUE(stoppedagain);
    session.stopflag = 0;
}
} // namespace
