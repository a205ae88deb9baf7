// The main dialog as the program runs it (PlayerApp's start, DoModal): ownerless boxes beside
// it, and where the keyboard focus goes as Play turns into Stop and back.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <thread>

#include "engine/session.h"
#include "platform/msgbox/msgbox.h"
#include "tests/ui/playback_fixture.h"
#include "ui/resources.h"
#include "ui/settings/settings_store.h"

namespace {
using ModalRunTest = PlaybackTest;

struct BoxSource {
    const char* name;
    bool playbackthread; // else the user-interface thread, as Info shows its box
};

class OwnerlessBoxTest : public PlaybackTest, public ::testing::WithParamInterface<BoxSource> {};

// While the box waits in its own loop, a click on the dialog's On box must get through. The
// click goes to the dialog's desktop window, as the user's does, so a blocked window drops it.
TEST_P(OwnerlessBoxTest, LeavesTheModalDialogUsable) {
    int clicks = 0;
    RunModal([&](PlayerDialog& dialog) {
        onbox_ = [&](QMessageBox& box) {
            QTimer::singleShot(0, &box, [&] {
                QWidget* on = dialog.m_channelABox.Widget();
                const QPoint at = on->mapTo(dialog.Window(), on->rect().center());
                for (int i = 0; i < 2; ++i) {
                    const int before = dialog.m_channelABox.GetCheck();
                    QTest::mouseClick(dialog.Window()->windowHandle(), Qt::LeftButton, {}, at);
                    if (dialog.m_channelABox.GetCheck() != before) ++clicks;
                }
                box.button(QMessageBox::Ok)->click();
            });
        };
        if (GetParam().playbackthread) {
            std::atomic<bool> returned{false};
            std::thread player([&] {
                ShowMessageBox("Couldn't open the file", nullptr, BoxIcon::None);
                returned = true;
            });
            PlayUntil([&] { return returned.load(); });
            player.join();
        } else {
            ShowMessageBox("Title: x", "Current Song Info", BoxIcon::Information);
        }
    });
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_FALSE(boxes_[0].owned);
    EXPECT_EQ(clicks, 2) << "the dialog was blocked behind the box";
}

INSTANTIATE_TEST_SUITE_P(Sources, OwnerlessBoxTest,
                         ::testing::Values(BoxSource{"InfoBox", false},
                                           BoxSource{"PlaybackThreadBox", true}),
                         [](const ::testing::TestParamInfo<BoxSource>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(ModalRunTest, FocusGoesFromPlayToStopAndBackButNeverToExit) {
    const std::string song = WritePsg("song.psg", 30);
    WriteSetting("filename", (dir_ + "/missing.psg").c_str());
    RunModal([&](PlayerDialog& dialog) {
        QWidget* window = dialog.Window();
        QWidget* play = dialog.m_playButton.Widget();
        QWidget* exit = dialog.GetDlgItem(IDCANCEL).Widget();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        const auto focused = [] { return QApplication::focusWidget(); };
        // Tab from the file-name field over Browse to Play.
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClick(focused(), Qt::Key_Tab);
        ASSERT_EQ(focused(), play);

        QTest::keyClick(play, Qt::Key_Space); // refused: the file is missing
        ASSERT_EQ(boxes_.size(), 1u);
        // The box has gone: the desktop makes the dialog active again.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_EQ(focused(), play) << "back to Play after the refusal";

        dialog.m_filenameEdit.SetWindowText(song);
        for (int round = 0; round < 2; ++round) {
            QTest::keyClick(focused(), Qt::Key_Space); // Play
            EXPECT_EQ(LookNow(), kStarting);
            EXPECT_NE(focused(), exit);
            QTest::keyClick(focused(), Qt::Key_Return); // meant for the waiting button
            EXPECT_FALSE(dialog.IsEnded());
            ASSERT_TRUE(PlayUntil([&] { return LookNow() == kPlaying; }));
            EXPECT_EQ(focused(), play) << "Stop has the focus";

            QTest::keyClick(focused(), Qt::Key_Space); // Stop
            EXPECT_EQ(LookNow(), kStopping);
            EXPECT_NE(focused(), exit);
            ASSERT_TRUE(PlayUntil([&] { return LookNow() == kIdle; }));
            EXPECT_EQ(focused(), play) << "Play has the focus again";
            EXPECT_FALSE(dialog.IsEnded());
        }
    });
    EXPECT_EQ(boxes_.size(), 1u);
}
} // namespace
