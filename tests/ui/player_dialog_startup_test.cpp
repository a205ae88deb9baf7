// Start-up: the settings restored into the controls, the other controls prepared.
#include <QComboBox>
#include <functional>
#include <string>

#include "engine/session.h"
#include "platform/window/app.h"
#include "tests/ui/probe_dialog.h"
#include "tests/ui/qt_environment.h"
#include "ui/resources.h"
#include "ui/settings/settings_store.h"

namespace {
using StartupTest = FreshSettingsTest;

// The fixture's settings folder is empty, so Create finds nothing stored and has to show the
// defaults and write them as well.
TEST_F(StartupTest, FirstStartShowsEveryDefaultAndStoresIt) {
    // A value other than the default, so that the 32 expected below can only come from Create. The
    // session is global and may carry a value over from an earlier test.
    session.maxpacket = 7;
    PlayerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.m_filenameEdit.GetWindowText(), "");
    EXPECT_EQ(dialog.m_volumeSlider.GetRangeMin(), -255);
    EXPECT_EQ(dialog.m_volumeSlider.GetRangeMax(), 0);
    EXPECT_EQ(dialog.m_volumeSlider.GetPos(), -255);
    EXPECT_EQ(dialog.m_speedSlider.GetRangeMin(), -20);
    EXPECT_EQ(dialog.m_speedSlider.GetRangeMax(), 0);
    EXPECT_EQ(dialog.m_speedSlider.GetPos(), -10);
    // A tick at every second position, so the range from -20 to 0 has 11 of them.
    EXPECT_EQ(dialog.m_speedSlider.GetTicFreq(), 2);
    for (Button* box : {&dialog.m_channelABox, &dialog.m_channelBBox, &dialog.m_channelCBox})
        EXPECT_EQ(box->GetCheck(), 1);
    // The members are checked besides the boxes, because start-up must leave both in step.
    EXPECT_EQ(dialog.m_channelA, 1);
    EXPECT_EQ(dialog.m_channelB, 1);
    EXPECT_EQ(dialog.m_channelC, 1);
    EXPECT_EQ(dialog.m_frequencyCombo.GetWindowText(), "44khz");
    EXPECT_EQ(dialog.m_outputCombo.GetWindowText(), "16bit/stereo");
    EXPECT_EQ(dialog.m_balanceACombo.GetWindowText(), "left");
    EXPECT_EQ(dialog.m_balanceBCombo.GetWindowText(), "right");
    EXPECT_EQ(dialog.m_balanceCCombo.GetWindowText(), "centre");
    EXPECT_EQ(session.maxpacket.load(), 32);
    EXPECT_EQ(dialog.m_progressSlider.GetRangeMin(), 0);
    EXPECT_EQ(dialog.m_progressSlider.GetRangeMax(), 99);
    EXPECT_EQ(dialog.m_progressSlider.GetPos(), 0);
    EXPECT_FALSE(dialog.m_progressSlider.IsWindowEnabled());
    EXPECT_FALSE(dialog.m_infoButton.IsWindowEnabled());
    EXPECT_EQ(dialog.m_playButton.GetWindowText(), "&Play");
    EXPECT_FALSE(dialog.GetIcon().isNull());
    // Settings not marked as written back must stay absent, which ReadSetting reports as null; the
    // others must now be stored with their default text.
    for (const SettingDefinition& d : kSettings) {
        const char* stored = ReadSetting(d.name);
        if (!d.writtenback) {
            EXPECT_EQ(stored, nullptr) << d.name << ": only the user adds it";
            continue;
        }
        ASSERT_NE(stored, nullptr) << d.name;
        EXPECT_STREQ(stored, d.defaulttext) << d.name;
    }
    EXPECT_EQ(session.quality.load(), 0) << "the default render mode";
}

// One case: the setting to store before the dialog exists, and what must hold in the dialog once
// it is created.
struct Restored {
    const char* name;
    const char* text;
    std::function<void(PlayerDialog&)> check;
};

class RestoredValueTest : public FreshSettingsTest,
                          public ::testing::WithParamInterface<Restored> {};

TEST_P(RestoredValueTest, ReachesTheControls) {
    // Must come before Create, which is where the stored values are read.
    WriteSetting(GetParam().name, GetParam().text);
    PlayerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    GetParam().check(dialog);
    // Holds even where the control shows something else: a speed of "-35" puts the slider at -20,
    // yet the stored text stays "-35".
    EXPECT_STREQ(ReadSetting(GetParam().name), GetParam().text) << "a stored value stays";
}

// An index outside the list leaves the combo box empty instead of falling back to the default
// item.
void ExpectNoSelection(ComboBox& combo) {
    EXPECT_EQ(combo.GetCurSel(), ComboBox::kError);
    EXPECT_EQ(combo.GetWindowText(), "");
}

// The odd values show how each setting treats bad text. Volume "abc" counts as 0, not as the
// default -255, and speed "-35" is clamped to -20. Frequency "x" and "-1" both select item 1,
// while the first start selects "44khz". Output has items 0 to 3, so "4" and "-1" select nothing.
INSTANTIATE_TEST_SUITE_P(
    Settings, RestoredValueTest,
    ::testing::Values(
        Restored{"filename", "/music/a tune.psg",
                 [](PlayerDialog& d) {
                     EXPECT_EQ(d.m_filenameEdit.GetWindowText(), "/music/a tune.psg");
                 }},
        Restored{"volume", "-128",
                 [](PlayerDialog& d) { EXPECT_EQ(d.m_volumeSlider.GetPos(), -128); }},
        Restored{"volume", "abc", [](PlayerDialog& d) { EXPECT_EQ(d.m_volumeSlider.GetPos(), 0); }},
        Restored{"speed", "-35", [](PlayerDialog& d) { EXPECT_EQ(d.m_speedSlider.GetPos(), -20); }},
        Restored{"speed", "0", [](PlayerDialog& d) { EXPECT_EQ(d.m_speedSlider.GetPos(), 0); }},
        Restored{"channelA", "off",
                 [](PlayerDialog& d) {
                     EXPECT_EQ(d.m_channelABox.GetCheck(), 0);
                     EXPECT_EQ(d.m_channelA, 0);
                 }},
        Restored{"channelB", "On",
                 [](PlayerDialog& d) {
                     // "On" with a capital unticks the box, so case counts. Channel A has nothing
                     // stored here and keeps its default tick.
                     EXPECT_EQ(d.m_channelBBox.GetCheck(), 0);
                     EXPECT_EQ(d.m_channelB, 0);
                     EXPECT_EQ(d.m_channelABox.GetCheck(), 1);
                 }},
        Restored{"frequency", "1",
                 [](PlayerDialog& d) { EXPECT_EQ(d.m_frequencyCombo.GetCurSel(), 1); }},
        Restored{"frequency", "x",
                 [](PlayerDialog& d) { EXPECT_EQ(d.m_frequencyCombo.GetCurSel(), 1); }},
        Restored{"frequency", "-1",
                 [](PlayerDialog& d) { EXPECT_EQ(d.m_frequencyCombo.GetCurSel(), 1); }},
        Restored{"output", "3",
                 [](PlayerDialog& d) { EXPECT_EQ(d.m_outputCombo.GetWindowText(), "8bit/mono"); }},
        Restored{"output", "4", [](PlayerDialog& d) { ExpectNoSelection(d.m_outputCombo); }},
        Restored{"output", "-1", [](PlayerDialog& d) { ExpectNoSelection(d.m_outputCombo); }},
        Restored{"balanceA", "1",
                 [](PlayerDialog& d) { EXPECT_EQ(d.m_balanceACombo.GetCurSel(), 1); }},
        Restored{"balanceB", "0",
                 [](PlayerDialog& d) { EXPECT_EQ(d.m_balanceBCombo.GetCurSel(), 0); }},
        Restored{"balanceC", "7", [](PlayerDialog& d) { ExpectNoSelection(d.m_balanceCCombo); }},
        Restored{"maxpacket", "8", [](PlayerDialog&) { EXPECT_EQ(session.maxpacket.load(), 8); }}),
    [](const ::testing::TestParamInfo<Restored>& param) {
        // The index keeps the names unique, as googletest requires: the two volume cases become
        // volume_1 and volume_2.
        return std::string(param.param.name) + "_" + std::to_string(param.index);
    });

// SetUp clears the program arguments, so this is a start without a command line, and the probe
// must see no command at all.
TEST_F(StartupTest, NoArgumentRunsNoPlayAndKeepsTheStoredName) {
    WriteSetting("filename", "stored.psg");
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(dialog.seen.empty());
    EXPECT_EQ(dialog.m_filenameEdit.GetWindowText(), "stored.psg");
}

TEST_F(StartupTest, ArgumentWithBlanksBecomesTheFileNameAndPlays) {
    WriteSetting("filename", "stored.psg");
    // Blanks in both the folder and the file name show that the argument is taken whole, not
    // split.
    const std::string path = folder_ + "/my tunes/a song.psg";
    // Only the first argument counts; the second must neither reach the edit nor cause another
    // Play.
    SetProgramArguments({path, "ignored"});
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // Exactly one Play command, and no system command, may pass through the probe during Create.
    // Its swallow set is empty, so the command goes on to the real handler.
    const std::vector<std::pair<uint32_t, uintptr_t>> play{{kMsgCommand, IDC_PLAY}};
    EXPECT_EQ(dialog.seen, play);
    // The argument takes the place of the stored name.
    EXPECT_EQ(dialog.m_filenameEdit.GetWindowText(), path);
}
} // namespace
