// Browse, Info and About: the open-file dialog driven from the test, the song-information box
// while a song plays, the About box from the context menu.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "engine/session.h"
#include "players/song.h"
#include "tests/ui/playback_fixture.h"
#include "ui/playbackthread.h"
#include "ui/resources.h"

namespace {
using CommandsTest = PlaybackTest;

// Runs `drive` with the open-file dialog once Browse has opened it.
void PressBrowse(PlayerDialog& dialog, const std::function<void(QFileDialog&)>& drive) {
    // Stays false when no file dialog is the active modal widget as the timer fires, so a Browse
    // that opens nothing fails the expectation below.
    bool driven = false;
    // Queued before the click because the click returns only once the dialog has closed: the timer
    // fires inside the dialog's own event loop. For the same reason `drive` has to accept or
    // reject the dialog.
    QTimer::singleShot(0, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!files) return;
        driven = true;
        drive(*files);
    });
    QTest::mouseClick(dialog.GetDlgItem(IDC_BROWSE).Widget(), Qt::LeftButton);
    EXPECT_TRUE(driven) << "Browse opened no file dialog";
}

// The field first names another file in the same folder, so both the starting folder and the
// replaced text can be checked. Choosing a file must leave the player idle with no playback
// thread.
TEST_F(CommandsTest, BrowseConfirmedPutsTheChosenPathInTheFieldAndPlaysNothing) {
    Open();
    const std::string first = WritePsg("first.psg", 10);
    const std::string chosen = WritePsg("chosen.vtx", 10);
    dialog_->m_filenameEdit.SetWindowText(first);
    PressBrowse(*dialog_, [&](QFileDialog& files) {
        EXPECT_TRUE(files.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(files.directory().absolutePath().toStdString(), dir_)
            << "opens where the field's file lies";
        EXPECT_EQ(files.nameFilters(),
                  QStringList{"Spectrum files (*.psg *.vtx *.azx *.pl *.pls *.ym)"});
        files.selectFile(QString::fromStdString(chosen));
        // The call goes through QDialog because accept() is protected in QFileDialog; being
        // virtual, it still runs QFileDialog's version.
        static_cast<QDialog&>(files).accept(); // QFileDialog takes the typed name
    });
    EXPECT_EQ(dialog_->m_filenameEdit.GetWindowText(), chosen);
    EXPECT_EQ(LookNow(), kIdle);
    EXPECT_FALSE(PlaybackThreadRunning());
}

// The two files written here are the two rows the wait below counts; the long name puts pressure
// on the width left for the other columns.
TEST_F(CommandsTest, BrowseShowsTheSizeTypeAndDateColumnsWhole) {
    Open();
    WriteFile("list.pl", std::vector<uint8_t>(166, '#'));
    WritePsg("a song with a rather long name of its own.psg", 30);
    dialog_->m_filenameEdit.SetWindowText(dir_ + "/list.pl");
    PressBrowse(*dialog_, [&](QFileDialog& files) {
        // Held as the base class because QTreeView makes sizeHintForColumn() protected, while
        // QAbstractItemView has it public.
        QAbstractItemView* list = files.findChild<QTreeView*>();
        ASSERT_NE(list, nullptr);
        QHeaderView* header = static_cast<QTreeView*>(list)->header();
        // Sized once the folder has been read (and its types looked up).
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return list->model()->rowCount(list->rootIndex()) == 2 &&
                   header->sectionSize(2) >= list->sizeHintForColumn(2);
        }));
        // The wait above watches only column 2, so events run a little longer before every column
        // is measured.
        QTest::qWait(50);
        for (int column = 1; column <= 3; ++column) {
            EXPECT_GE(header->sectionSize(column), list->sizeHintForColumn(column)) << column;
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
            // A column's right edge is its position in the viewport plus its width: one at 300
            // that is 80 wide ends at 380, and the viewport must be at least that wide.
            EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                      list->viewport()->width())
                << column << " lies beyond the list's right edge";
        }
        EXPECT_GE(header->sectionSize(0), list->sizeHintForColumn(0)) << "names whole too";
        files.reject();
    });
}

// The typed path lies in a folder that the test never creates, so cancelling must keep even a name
// that leads nowhere, in both the field and m_filename.
TEST_F(CommandsTest, BrowseCancelledKeepsTheTypedText) {
    Open();
    const std::string typed = dir_ + "/not there/typed.psg";
    dialog_->m_filenameEdit.SetWindowText(typed);
    PressBrowse(*dialog_, [](QFileDialog& files) { files.reject(); });
    EXPECT_EQ(dialog_->m_filenameEdit.GetWindowText(), typed);
    EXPECT_EQ(dialog_->m_filename, typed);
}

TEST_F(CommandsTest, InfoWhilePlayingLeavesPlaybackAndTheDialogRunning) {
    Open();
    std::vector<uint8_t> azx = {'Z', 'X', 'A', 'u', 'd', 'i', 'o', '!', 1, 0, 0, 0x10};
    // Each entry is a tag byte, its text and a closing zero. Tag 1 comes back as the title and tag
    // 2 as the author; no other tag is written, which is why the box shows an empty "From:".
    for (const auto& [tag, text] : {std::pair<uint8_t, std::string>{1, "Tune"}, {2, "Someone"}}) {
        azx.push_back(tag);
        azx.insert(azx.end(), text.begin(), text.end());
        azx.push_back(0);
    }
    azx.insert(azx.end(), {0, 0x15});
    for (int f = 0; f < 400; ++f)
        azx.insert(azx.end(), {0, 0, 0, 0, 8, 15, 0xFF});
    PressPlay(WriteFile("tune.azx", azx));
    ASSERT_TRUE(PlayUntil([&] { return LookNow() == kPlaying; }));

    uint32_t before = 0, during = 0;
    bool dialogusable = false;
    // Runs while the click on Info is still waiting for the box. Findings go into the outer
    // variables and are checked after the box has gone.
    onbox_ = [&](QMessageBox& box) {
        before = session.progresspercent.load();
        // Progress has to pass the starting value by more than 2, so from 10 it waits for 13. The
        // result is not looked at here; a song that stood still shows up as `during` not above
        // `before`.
        PlayUntil([&] { return session.progresspercent.load() > before + 2; });
        during = session.progresspercent.load();
        dialogusable = box.windowModality() == Qt::NonModal && !QApplication::activeModalWidget();
        box.button(QMessageBox::Ok)->click();
    };
    QTest::mouseClick(dialog_->m_infoButton.Widget(), Qt::LeftButton);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Current Song Info");
    // rfind with position 0 can match only at the start, so this compares the opening lines and
    // leaves the rest of the text open.
    EXPECT_EQ(boxes_[0].text.rfind("Title: Tune\nFrom: \nAuthor: Someone\n", 0), 0u)
        << boxes_[0].text;
    EXPECT_FALSE(boxes_[0].owned);
    EXPECT_GT(during, before) << "buffer-done messages are handled while the box is open";
    EXPECT_TRUE(dialogusable);
    EXPECT_EQ(LookNow(), kPlaying);
}

TEST_F(CommandsTest, AboutFromTheContextMenuEndsWithEscapeOrOk) {
    Open();
    for (const bool escape : {true, false}) {
        std::vector<std::string> texts;
        std::string caption;
        // The timer has to be queued before the menu action, which returns only when the About box
        // closes; each round ends the box in one of the two ways.
        QTimer::singleShot(0, [&] {
            QWidget* about = QApplication::activeModalWidget();
            if (!about) return;
            caption = about->windowTitle().toStdString();
            // Labels without text are skipped, so only the three with text count, and the name
            // with the version has to be found first.
            for (QLabel* label : about->findChildren<QLabel*>())
                if (!label->text().isEmpty()) texts.push_back(label->text().toStdString());
            if (escape)
                QTest::keyClick(about, Qt::Key_Escape);
            else
                QTest::mouseClick(about->findChild<QAbstractButton*>(), Qt::LeftButton);
        });
        // About is picked as the last entry of the menu; an entry added after it would be
        // triggered instead.
        dialog_->BuildSystemMenu()->actions().back()->trigger();
        EXPECT_EQ(caption, "About Ovix");
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0], "Ovix v2.100");
        EXPECT_EQ(texts.size(), 3u);
        EXPECT_FALSE(QApplication::activeModalWidget()) << (escape ? "Escape" : "OK");
    }
    // Escape must close just the About box and not reach the main dialog behind it.
    EXPECT_FALSE(dialog_->IsEnded());
}

TEST_F(CommandsTest, TheDialogCarriesItsIconAndADisabledMidiBox) {
    Open();
    EXPECT_FALSE(dialog_->GetIcon().isNull());
    EXPECT_FALSE(dialog_->Window()->windowIcon().isNull());
    EXPECT_FALSE(dialog_->GetDlgItem(IDC_MIDI).IsWindowEnabled());
    EXPECT_EQ(dialog_->GetDlgItem(IDC_MIDI).GetWindowText(), "Midi Control");
}
} // namespace
