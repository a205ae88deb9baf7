// The window layer's own rules: dialog units, data exchange, posted messages.
#include <QCoreApplication>

#include "tests/ui/qt_environment.h"
#include "ui/playerdialog.h"
#include "ui/resources.h"

namespace {
TEST(DialogUnits, ConvertByQuarterWidthsAndEighthHeights) {
    const DialogBaseUnits base{6, 13};
    EXPECT_EQ(DialogToPixels(base, 0, 0, 4, 8), QRect(0, 0, 6, 13));
    EXPECT_EQ(DialogToPixels(base, 61, 11, 197, 14), QRect(91, 17, 295, 22)); // truncated
    EXPECT_EQ(DialogToPixels(base, 0, 0, 329, 170).size(), QSize(493, 276));
}

TEST(DialogUnits, DialogFontIsThePinnedFaceAtEightPoints) {
    const QFont font = DialogFont("MS Sans Serif", 8);
    EXPECT_EQ(font.family().toStdString(), "DejaVu Sans");
    EXPECT_EQ(font.pointSize(), 8);
    const DialogBaseUnits base = BaseUnitsOf(font);
    EXPECT_GT(base.x, 3);
    EXPECT_GT(base.y, base.x);
}

using DataExchangeTest = FreshSettingsTest;

TEST_F(DataExchangeTest, ComboStringSelectsTheFirstItemBeginningWithItIgnoringCase) {
    PlayerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.UpdateData(true);
    dialog.m_balanceA = "CEN";
    dialog.m_output = "8bit";
    dialog.m_balanceB = "";       // an empty text begins every item
    dialog.m_frequency = "11khz"; // no item: the text itself
    dialog.m_frequencyCombo.SetCurSel(-1);
    dialog.UpdateData(false);
    EXPECT_EQ(dialog.m_balanceACombo.GetCurSel(), 1);
    EXPECT_EQ(dialog.m_outputCombo.GetCurSel(), 2);
    EXPECT_EQ(dialog.m_balanceBCombo.GetCurSel(), 0);
    EXPECT_EQ(dialog.m_frequencyCombo.GetCurSel(), ComboBox::kError);
    EXPECT_EQ(dialog.m_frequencyCombo.GetWindowText(), "11khz");
    dialog.UpdateData(true);
    EXPECT_EQ(dialog.m_balanceA, "centre");
    EXPECT_EQ(dialog.m_frequency, "11khz");
}

TEST_F(DataExchangeTest, CheckValueOutsideZeroToTwoIsTakenAsZero) {
    PlayerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.UpdateData(true);
    dialog.m_channelA = 5;
    dialog.m_channelB = -1;
    dialog.m_channelC = 2; // a two-state box shows it ticked
    dialog.UpdateData(false);
    EXPECT_EQ(dialog.m_channelA, 0);
    EXPECT_EQ(dialog.m_channelB, 0);
    EXPECT_EQ(dialog.m_channelABox.GetCheck(), 0);
    EXPECT_EQ(dialog.m_channelBBox.GetCheck(), 0);
    EXPECT_EQ(dialog.m_channelCBox.GetCheck(), 1);
}

TEST_F(DataExchangeTest, SliderPositionIsClampedToItsRange) {
    PlayerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.UpdateData(true);
    dialog.m_volume = 40;
    dialog.m_speed = -99;
    dialog.UpdateData(false);
    dialog.UpdateData(true);
    EXPECT_EQ(dialog.m_volume, 0);
    EXPECT_EQ(dialog.m_speed, -20);
}

// Records the start and end of each posted message's handler; the first one runs a nested
// event loop, as a message box shown from a handler does.
class NestingDialog : public PlayerDialog {
  public:
    std::vector<std::string> trace;

  protected:
    bool OnMessage(uint32_t message, uintptr_t wparam, intptr_t lparam, intptr_t& result) override {
        if (message != kMsgWaveDone)
            return PlayerDialog::OnMessage(message, wparam, lparam, result);
        trace.push_back("begin " + std::to_string(lparam));
        if (lparam == 1) QCoreApplication::processEvents();
        trace.push_back("end " + std::to_string(lparam));
        return true;
    }
};

using PostedMessageTest = FreshSettingsTest;

TEST_F(PostedMessageTest, IsNeverHandledInsideAnotherPostedMessagesHandler) {
    NestingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.PostMessage(kMsgWaveDone, 0, 1);
    dialog.PostMessage(kMsgWaveDone, 0, 2);
    QCoreApplication::processEvents();
    const std::vector<std::string> inorder{"begin 1", "end 1", "begin 2", "end 2"};
    EXPECT_EQ(dialog.trace, inorder);
}
// A box of another thread holds posted messages back; one posted while the hold is ending
// reaches the event loop before the event that delivers those held, and still comes after them.
TEST_F(PostedMessageTest, HeldBackMessagesKeepTheirOrder) {
    NestingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    {
        PostedMessageHold hold;
        dialog.PostMessage(kMsgWaveDone, 0, 2);
        QCoreApplication::processEvents(); // held back
        EXPECT_TRUE(dialog.trace.empty());
        dialog.PostMessage(kMsgWaveDone, 0, 3);
    }
    QCoreApplication::processEvents();
    const std::vector<std::string> inorder{"begin 2", "end 2", "begin 3", "end 3"};
    EXPECT_EQ(dialog.trace, inorder);
}
} // namespace
