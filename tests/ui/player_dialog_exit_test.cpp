// How the dialog ends: Exit (button, Escape, close box) saves; Enter ends without saving.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/ui/probe_dialog.h"
#include "tests/ui/qt_environment.h"
#include "ui/resources.h"
#include "ui/settings/settings_store.h"

namespace {
using ExitTest = FreshSettingsTest;

// Enter goes through OnOK: the edit reaches m_filename but not the store, which must still hold
// the name written before the dialog was created.
TEST_F(ExitTest, EnterInTheFileNameFieldEndsWithoutSaving) {
    WriteSetting("filename", "a.psg");
    PlayerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_FILENAME).Widget());
    edit->setText("b.psg");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(dialog.IsEnded());
    EXPECT_EQ(dialog.Result(), IDOK);
    EXPECT_EQ(dialog.m_filename, "b.psg") << "OnOK reads the controls";
    EXPECT_STREQ(ReadSetting("filename"), "a.psg");
}

// Changes every saved control away from its default.
void ChangeEverything(PlayerDialog& dialog) {
    // These values and the table in ExpectChangesSaved must be changed together. Channels B and C
    // are left on, as the table expects.
    dialog.m_filenameEdit.SetWindowText("/x/y z.vtx");
    dialog.m_volumeSlider.SetPos(-100);
    dialog.m_speedSlider.SetPos(-4);
    dialog.m_channelABox.SetCheck(0);
    dialog.m_frequencyCombo.SetCurSel(1);
    // No selection is a state of its own and must be saved as -1, not turned into a default.
    dialog.m_outputCombo.SetCurSel(-1);
    dialog.m_balanceACombo.SetCurSel(2);
    dialog.m_balanceBCombo.SetCurSel(1);
    dialog.m_balanceCCombo.SetCurSel(0);
}

void ExpectChangesSaved() {
    // Settings are compared as text, so the switches read "on" and "off". The maxpacket entry has
    // no control in ChangeEverything; it checks that saving writes this value too.
    const std::pair<const char*, const char*> saved[] = {
        {"filename", "/x/y z.vtx"}, {"volume", "-100"}, {"speed", "-4"},    {"channelA", "off"},
        {"channelB", "on"},         {"channelC", "on"}, {"frequency", "1"}, {"output", "-1"},
        {"balanceA", "2"},          {"balanceB", "1"},  {"balanceC", "0"},  {"maxpacket", "32"},
    };
    for (const auto& [name, text] : saved)
        EXPECT_STREQ(ReadSetting(name), text) << name;
}

struct Ending {
    const char* name;
    // A plain function pointer; the lambdas in the list convert to it because they capture
    // nothing.
    void (*end)(PlayerDialog&);
};

class ExitSavesTest : public FreshSettingsTest, public ::testing::WithParamInterface<Ending> {};

// The ways out differ, but each must save and give the same result. IDCANCEL is therefore the
// normal ending here, not a sign that changes were dropped.
TEST_P(ExitSavesTest, SavesTheSettingsAndEndsWithCancel) {
    PlayerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    ChangeEverything(dialog);
    GetParam().end(dialog);
    EXPECT_TRUE(dialog.IsEnded());
    EXPECT_EQ(dialog.Result(), IDCANCEL);
    ExpectChangesSaved();
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ExitSavesTest,
    ::testing::Values(Ending{"ExitButton",
                             [](PlayerDialog& d) {
                                 QTest::mouseClick(d.GetDlgItem(IDCANCEL).Widget(), Qt::LeftButton);
                             }},
                      Ending{"EnterOnTheFocusedExitButton",
                             [](PlayerDialog& d) {
                                 // Enter in the file name field means OK and saves nothing. With
                                 // the focus on Exit the same key must press that button instead.
                                 d.GetDlgItem(IDCANCEL).Widget()->setFocus();
                                 QTest::keyClick(d.GetDlgItem(IDCANCEL).Widget(), Qt::Key_Return);
                             }},
                      Ending{"Escape",
                             [](PlayerDialog& d) { QTest::keyClick(d.Window(), Qt::Key_Escape); }},
                      Ending{"CloseBox", [](PlayerDialog& d) { d.Window()->close(); }}),
    [](const ::testing::TestParamInfo<Ending>& param) { return std::string(param.param.name); });

TEST_F(ExitTest, ContextMenuHoldsTheAboutEntryThatSendsSixteen) {
    ProbeDialog dialog;
    // Nothing in this test would press OK in a real About box, so the command is registered here
    // and checked through `seen` instead.
    dialog.swallow.insert({kMsgSysCommand, IDM_ABOUTBOX});
    ASSERT_TRUE(dialog.Create());
    QMenu* menu = dialog.BuildSystemMenu();
    const QList<QAction*> actions = menu->actions();
    // Asserted because the next lines index the last two entries; with fewer, size() - 2 would be
    // negative.
    ASSERT_GE(actions.size(), 2);
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
    QAction* about = actions.back();
    EXPECT_EQ(about->text().toStdString(), "&About ovix...");
    about->trigger();
    const std::vector<std::pair<uint32_t, uintptr_t>> sent{{kMsgSysCommand, IDM_ABOUTBOX}};
    // The whole list is compared, so a second message sent by the entry would fail as well.
    EXPECT_EQ(dialog.seen, sent);
    EXPECT_FALSE(dialog.IsEnded());
}

TEST_F(ExitTest, SystemCommandsSixteenToThirtyOneOpenTheAboutBox) {
    PlayerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // The two ends of the range, 0x10 and 0x1F, which differ in their low four bits alone.
    for (uint32_t id : {16u, 31u}) {
        // Fresh for each id, so the caption from the first round cannot satisfy the second. If no
        // box opens, it stays empty and the check fails.
        std::string caption;
        // Runs inside the About box's modal loop: note it and press its OK.
        QTimer::singleShot(0, [&caption] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            caption = box->windowTitle().toStdString();
            if (auto* ok = box->findChild<QPushButton*>()) ok->click();
        });
        // Does not return until the box is closed, which is why the timer that closes it is queued
        // first.
        dialog.SendMessage(kMsgSysCommand, id);
        EXPECT_EQ(caption, "About Ovix") << id;
    }
    EXPECT_FALSE(dialog.IsEnded());
}
TEST_F(ExitTest, F1SendsTheHelpCommandAndKeepsTheDialog) {
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QTest::keyClick(dialog.Window(), Qt::Key_F1);
    const std::vector<std::pair<uint32_t, uintptr_t>> sent{{kMsgCommand, ID_HELP}};
    // F1 must arrive as the help command and nothing else; an extra command in `seen` fails the
    // comparison.
    EXPECT_EQ(dialog.seen, sent);
    EXPECT_FALSE(dialog.IsEnded());
}
} // namespace
