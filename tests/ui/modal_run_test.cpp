// The main dialog as the program runs it (PlayerApp's start, DoModal): ownerless boxes beside
// it, where the keyboard focus goes as Play turns into Stop and back, files dropped on it, F1.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/session.h"
#include "platform/msgbox/msgbox.h"
#include "tests/ui/playback_fixture.h"
#include "ui/help.h"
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
// Drags `urls` onto the dialog's desktop window at `widget`'s centre and drops them there, as
// the desktop delivers a drag; whether the drop was taken.
bool Drop(PlayerDialog& dialog, QWidget* widget, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    if (!urls.isEmpty()) data.setText(urls.front().toString()); // as file managers offer it too
    const QPointF at = widget->mapTo(dialog.Window(), widget->rect().center());
    QWindow* window = dialog.Window()->windowHandle();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

TEST_F(ModalRunTest, AFileDroppedOnTheDialogGoesIntoTheFieldAndPlays) {
    const std::string first = WritePsg("first.psg", 200);
    const std::string second = WritePsg("second.psg", 200);
    RunModal([&](PlayerDialog& dialog) {
        QWidget* field = dialog.m_filenameEdit.Widget();
        EXPECT_FALSE(Drop(dialog, dialog.m_volumeSlider.Widget(),
                          {QUrl(QStringLiteral("https://example.org/a.psg"))}))
            << "only local files";
        ASSERT_TRUE(Drop(dialog, dialog.m_volumeSlider.Widget(),
                         {QUrl::fromLocalFile(QString::fromStdString(first))}));
        EXPECT_EQ(dialog.m_filenameEdit.GetWindowText(), first);
        ASSERT_TRUE(PlayUntil([&] { return LookNow() == kPlaying; }));
        EXPECT_EQ(dialog.playname, first);

        // On the file field while a song plays: that song stops and the first dropped plays.
        ASSERT_TRUE(Drop(dialog, field,
                         {QUrl::fromLocalFile(QString::fromStdString(second)),
                          QUrl::fromLocalFile(QString::fromStdString(first))}));
        ASSERT_TRUE(PlayUntil([&] { return dialog.playname == second && LookNow() == kPlaying; }));
        EXPECT_EQ(dialog.m_filenameEdit.GetWindowText(), second);
        PressPlay();
        ASSERT_TRUE(PlayUntil([&] { return LookNow() == kIdle; }));
    });
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
}

TEST_F(ModalRunTest, F1AsksTheDesktopToShowTheHelp) {
    std::vector<QUrl> asked;
    bool viewer = true;
    SetHelpOpener([&](const QUrl& url) {
        asked.push_back(url);
        return viewer;
    });
    RunModal([&](PlayerDialog& dialog) {
        QTest::keyClick(dialog.Window(), Qt::Key_F1);
        viewer = false; // no viewer takes it: the box says where help is
        QTest::keyClick(dialog.Window(), Qt::Key_F1);
        EXPECT_FALSE(dialog.IsEnded());
    });
    SetHelpOpener(nullptr);
    // Run from the build folder: the README it was built with, at its usage section.
    QUrl readme = QUrl::fromLocalFile(QFileInfo(OVIX_SOURCE_DIR "/README.md").absoluteFilePath());
    readme.setFragment("using-it");
    EXPECT_EQ(asked, (std::vector<QUrl>{readme, readme}));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].owned);
    EXPECT_NE(boxes_[0].text.find("man ovix"), std::string::npos) << boxes_[0].text;
}

// The desktop's own opener, xdg-open (a stand-in first on PATH), as F1 runs it: its status is
// only known once it has ended; a failure (3: no viewer here) gets the box, success none.
class F1OpenerTest : public PlaybackTest, public ::testing::WithParamInterface<int> {};

TEST_P(F1OpenerTest, AnOpenerThatFailsGetsTheBox) {
    const std::string bin = folder_ + "/bin", asked = folder_ + "/asked";
    std::filesystem::create_directory(bin);
    {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s' \"$1\" >\"" << asked << ".part\"\nmv \"" << asked
               << ".part\" \"" << asked << "\"\nexit " << GetParam() << "\n";
    }
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    RunModal([&](PlayerDialog& dialog) {
        QTest::keyClick(dialog.Window(), Qt::Key_F1);
        // Until the stand-in has ended and its end has been seen, and a little beyond.
        ASSERT_TRUE(PlayUntil([&] { return std::filesystem::exists(asked); }));
        const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        PlayUntil([&] { return !boxes_.empty() || std::chrono::steady_clock::now() > settle; });
        EXPECT_FALSE(dialog.IsEnded());
    });
    setenv("PATH", path.c_str(), 1);
    std::ifstream in(asked);
    const std::string url{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(url.find("README.md#using-it"), std::string::npos) << url;
    if (GetParam() == 0) {
        EXPECT_TRUE(boxes_.empty());
    } else {
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_TRUE(boxes_[0].owned);
        EXPECT_NE(boxes_[0].text.find("man ovix"), std::string::npos) << boxes_[0].text;
    }
}

INSTANTIATE_TEST_SUITE_P(Status, F1OpenerTest, ::testing::Values(0, 3));

TEST(HelpUrlTest, TheInstalledManualPageFirstThenTheInstalledReadme) {
    const QString prefix = QDir::tempPath() + "/ovix-help-" + QString::number(getpid());
    const QString bin = prefix + "/bin";
    QDir().mkpath(bin);
    const QString source = prefix + "/src/README.md";
    EXPECT_TRUE(HelpUrl(bin, source).isEmpty()) << "nothing installed, no sources";

    QDir().mkpath(prefix + "/src");
    QFile(source).open(QIODevice::WriteOnly);
    EXPECT_EQ(HelpUrl(bin, source).toLocalFile(), source);

    QDir().mkpath(prefix + "/share/doc/ovix");
    QFile(prefix + "/share/doc/ovix/README.md").open(QIODevice::WriteOnly);
    const QUrl installed = HelpUrl(bin, source);
    EXPECT_EQ(installed.toLocalFile(), prefix + "/share/doc/ovix/README.md");
    EXPECT_EQ(installed.fragment(), "using-it");

    QDir().mkpath(prefix + "/share/man/man1");
    QFile(prefix + "/share/man/man1/ovix.1.gz").open(QIODevice::WriteOnly);
    EXPECT_EQ(HelpUrl(bin, source), QUrl("man:ovix(1)"));
    QDir(prefix).removeRecursively();
}
} // namespace
