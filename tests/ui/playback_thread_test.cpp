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
} // namespace
