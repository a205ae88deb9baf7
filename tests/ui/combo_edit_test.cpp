// Text typed into a drop-down combo box clears its selection: Play and the saved settings see
// "nothing selected".
#include <QLineEdit>
#include <QTest>

#include "engine/session.h"
#include "tests/ui/playback_fixture.h"
#include "ui/settings/settings_store.h"

namespace {
using ComboEditTest = PlaybackTest;

TEST_F(ComboEditTest, TypedTextLeavesNoSelectionForPlayAndTheSettings) {
    WriteSetting("balanceC", "1");
    Open(); // output "8bit/mono" (3), A "left", B "right", C "centre"
    PlayerDialog& d = *dialog_;
    struct Typed {
        ComboBox& combo;
        bool replace; // select the whole text first
        const char* keys;
        const char* shown;
    };
    const Typed typed[] = {
        {d.m_outputCombo, false, "x", "8bit/monox"}, // matches no item
        {d.m_balanceACombo, true, "foo", "foo"},
        {d.m_balanceBCombo, true, "left", "left"}, // reads like an item, still typed
    };
    for (const Typed& t : typed) {
        auto* edit = t.combo.Widget()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        if (t.replace)
            edit->selectAll();
        else
            edit->end(false);
        QTest::keyClicks(edit, t.keys);
        EXPECT_EQ(t.combo.GetWindowText(), t.shown);
        EXPECT_EQ(t.combo.GetCurSel(), ComboBox::kError) << t.shown;
    }
    EXPECT_EQ(d.m_balanceCCombo.GetCurSel(), 1) << "an untouched combo keeps its item";

    session.SB16Bits = 1;
    session.SBStereo = 1;
    PressPlay(WritePsg("song.psg", 20));
    EXPECT_EQ(LookNow(), kStarting);
    EXPECT_EQ(session.SB16Bits.load(), 1) << "no output selected: unchanged";
    EXPECT_EQ(session.SBStereo.load(), 1);
    EXPECT_EQ(session.channelmask.load(), 0x22u) << "A and B without a pan, C centre";
    for (const char* name : {"output", "balanceA", "balanceB"})
        EXPECT_STREQ(ReadSetting(name), "-1") << name;
    EXPECT_STREQ(ReadSetting("balanceC"), "1");
}
} // namespace
