// File names that are not valid UTF-8 reach open() byte for byte, from the command line, the
// settings file and a playlist, and are shown as well as they can be.
#include <QFile>
#include <QLineEdit>

#include "platform/window/app.h"
#include "tests/ui/playback_fixture.h"
#include "ui/settings/settings_store.h"

namespace {
// The order matters: SourceName uses the values as indexes into its list of names.
enum class From { CommandLine, SettingsFile, Playlist };

class FileNameBytesTest : public PlaybackTest, public ::testing::WithParamInterface<From> {};

TEST_P(FileNameBytesTest, PlaysTheNameByItsExactBytes) {
    // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8. The space also ends the second hex
    // escape, which would otherwise take in a following hex digit.
    const std::string song = WritePsg("\xff\xfe piton.psg", 20);
    // The playlist's whole content is the song's path as raw bytes, with no line end.
    const std::string list = WriteFile("list.pl", std::vector<uint8_t>(song.begin(), song.end()));
    // What the field, playname and the saved setting must hold: the song itself, or the list when
    // the song comes from a playlist.
    std::string named = song;
    switch (GetParam()) {
    case From::CommandLine:
        SetProgramArguments({song});
        Open(); // plays at once
        break;
    case From::SettingsFile:
        WriteSetting("filename", song.c_str());
        Open();
        PressPlay();
        break;
    case From::Playlist:
        named = list;
        Open();
        PressPlay(list);
        break;
    }
    EXPECT_EQ(dialog_->m_filenameEdit.GetWindowText(), named);
    ASSERT_TRUE(PlayUntil([&] { return LookNow() == kPlaying; }));
    // The message is evaluated only on failure, when there is a box for front() to return.
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
    EXPECT_EQ(dialog_->playname, named);
    EXPECT_STREQ(ReadSetting("filename"), named.c_str()) << "saved as it came";
    // The widget's text cannot carry the invalid bytes as they are, so only the readable end of
    // the name is compared.
    const QString shown = qobject_cast<QLineEdit*>(dialog_->m_filenameEdit.Widget())->text();
    EXPECT_TRUE(shown.endsWith(GetParam() == From::Playlist ? "/list.pl" : " piton.psg"))
        << shown.toStdString();
}

std::string SourceName(const ::testing::TestParamInfo<From>& info) {
    static const char* const names[] = {"CommandLine", "SettingsFile", "Playlist"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Sources, FileNameBytesTest,
                         ::testing::Values(From::CommandLine, From::SettingsFile, From::Playlist),
                         SourceName);

// Not parameterised although the fixture is, so GetParam() must not be called here. Once the text
// is edited, the original 0xFF no longer counts: the name is the shown text, encoded as a file
// name.
TEST_F(FileNameBytesTest, AnEditedNameIsReadAsTheTextShown) {
    Open();
    dialog_->m_filenameEdit.SetWindowText("/music/\xff.psg");
    auto* edit = qobject_cast<QLineEdit*>(dialog_->m_filenameEdit.Widget());
    edit->setText(edit->text() + "x");
    EXPECT_EQ(dialog_->m_filenameEdit.GetWindowText(),
              QFile::encodeName(edit->text()).toStdString());
}
} // namespace
