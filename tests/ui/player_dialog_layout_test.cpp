// The main dialog's controls where, and as, its template puts them.
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include "platform/window/controls.h"
#include "tests/ui/qt_environment.h"
#include "ui/playerdialog.h"
#include "ui/resources.h"

namespace {
using LayoutTest = FreshSettingsTest;

// The control of template entry `c`: by ID, or for one without an ID by its text.
QWidget* Find(const PlayerDialog& dialog, const ControlTemplate& c) {
    // IDs resolve directly; a control without one is searched for by text, and the first match
    // wins, so such texts must differ. Only direct children are searched, which keeps out widgets
    // nested inside another control.
    if (c.id != kNoControlId) return dialog.GetDlgItem(c.id).Widget();
    for (QWidget* w : dialog.Window()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Children with an ID are passed over, so a button with the same caption can't be taken
        // for a label.
        if (Wnd(w).GetDlgCtrlID() != kNoControlId) continue;
        if (Wnd(w).GetWindowText() == c.text) return w;
    }
    return nullptr;
}

TEST_F(LayoutTest, EveryControlSitsAtItsTemplatePlaceWithItsText) {
    PlayerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const DialogTemplate& t = *OvixResources().FindDialog(IDD_OVIX_DIALOG);
    // Pins the number of entries, since the loop below would pass just as well over a template
    // that had lost some.
    ASSERT_EQ(t.controls.size(), 31u);
    const DialogBaseUnits base = dialog.BaseUnits();
    // With a base of zero the expected rectangles would shrink to nothing and the comparisons
    // would prove little.
    ASSERT_GT(base.x, 0);
    ASSERT_GT(base.y, 0);
    EXPECT_EQ(dialog.Window()->size(), DialogToPixels(base, 0, 0, 329, 170).size());
    EXPECT_EQ(dialog.Window()->windowTitle().toStdString(),
              "Ovix Music Player v2.200 / zelkin / [azx/psg/vtx]");
    for (const ControlTemplate& c : t.controls) {
        QWidget* w = Find(dialog, c);
        ASSERT_NE(w, nullptr) << c.id << " " << c.text;
        // Template units are quarters of the base width and eighths of its height, truncated. With
        // a base of 6 by 13, the dialog's 329 by 170 becomes 493 by 276.
        const QRect want = DialogToPixels(base, c.x, c.y, c.cx, c.cy);
        EXPECT_EQ(w->pos(), want.topLeft()) << c.id << " " << c.text;
        EXPECT_EQ(w->width(), want.width()) << c.id << " " << c.text;
        // For a combo box the template's height is only an upper limit, while its place and width
        // must still match exactly.
        if (c.kind == ControlKind::ComboBox) {
            EXPECT_LE(w->height(), want.height()) << "closed, a combo box is one line";
        } else {
            EXPECT_EQ(w->height(), want.height()) << c.id << " " << c.text;
        }
        // The text of a combo box or edit is its content, which start-up fills from the settings,
        // so the template's text doesn't apply.
        if (c.kind != ControlKind::ComboBox && c.kind != ControlKind::Edit) {
            EXPECT_EQ(Wnd(w).GetWindowText(), c.text);
        }
    }
}

TEST_F(LayoutTest, EnabledStatesAtStartUp) {
    PlayerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // EXPECT rather than ASSERT lets the loop carry on, so one run reports each control in the
    // wrong state by its ID.
    for (int id : std::initializer_list<int>{IDC_MIDI, IDC_INFO, IDC_PROGRESS})
        EXPECT_FALSE(dialog.GetDlgItem(id).IsWindowEnabled()) << id;
    for (int id : std::initializer_list<int>{IDC_PLAY, IDC_FILENAME, IDC_BROWSE, IDCANCEL,
                                             IDC_BALANCEA, IDC_BALANCEB, IDC_BALANCEC, IDC_CHANNELA,
                                             IDC_CHANNELB, IDC_CHANNELC, IDC_VOLUME, IDC_OUTPUT,
                                             IDC_FREQUENCY, IDC_NOWPLAYING, IDC_SPEED})
        EXPECT_TRUE(dialog.GetDlgItem(id).IsWindowEnabled()) << id;
}

// The order matters because the settings hold the index of an item, not its text: a stored output
// of 3 has to mean "8bit/mono".
TEST_F(LayoutTest, CombosHoldTheirItemsInTemplateOrder) {
    PlayerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const std::vector<std::string> pan{"left", "centre", "right"};
    for (ComboBox* combo :
         {&dialog.m_balanceACombo, &dialog.m_balanceBCombo, &dialog.m_balanceCCombo}) {
        std::vector<std::string> items;
        for (int i = 0; i < combo->GetCount(); ++i)
            items.push_back(combo->GetLBText(i));
        EXPECT_EQ(items, pan);
    }
    EXPECT_EQ(dialog.m_outputCombo.GetCount(), 4);
    EXPECT_EQ(dialog.m_outputCombo.GetLBText(3), "8bit/mono");
    EXPECT_EQ(dialog.m_frequencyCombo.GetLBText(1), "22khz");
}

// Where the thumb of `slider` is drawn at position `value`, along its axis.
int ThumbAt(QSlider* slider, int value) {
    // The value is set on the slider and also copied into the option below, from which the style
    // works out the handle's place.
    slider->setValue(value);
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = value;
    option.sliderValue = value;
    // Mirrors QSlider's own rule, as the option is built by hand here. A vertical slider with
    // inverted appearance gets false, which puts its minimum at the top; a horizontal one also
    // takes the layout direction into account.
    option.upsideDown =
        slider->orientation() == Qt::Horizontal
            ? slider->invertedAppearance() != (slider->layoutDirection() == Qt::RightToLeft)
            : !slider->invertedAppearance();
    const QRect r = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                    QStyle::SC_SliderHandle, slider);
    // The centre of the handle is compared, in widget pixels, with y growing downwards.
    return slider->orientation() == Qt::Vertical ? r.center().y() : r.center().x();
}

// Qt draws a vertical slider's minimum at the bottom unless its appearance is inverted, so these
// two must be set up otherwise.
TEST_F(LayoutTest, VerticalTrackbarsHaveTheirMinimumAtTheTop) {
    PlayerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    for (int id : {IDC_VOLUME, IDC_SPEED}) {
        auto* slider = qobject_cast<QSlider*>(dialog.GetDlgItem(id).Widget());
        // The cast gives null for a missing control or another kind of widget, and the test must
        // stop before using it.
        ASSERT_NE(slider, nullptr);
        EXPECT_LT(ThumbAt(slider, slider->minimum()), ThumbAt(slider, slider->maximum())) << id;
    }
    auto* speed = qobject_cast<QSlider*>(dialog.GetDlgItem(IDC_SPEED).Widget());
    EXPECT_EQ(speed->tickPosition(), QSlider::TicksBothSides);
    auto* volume = qobject_cast<QSlider*>(dialog.GetDlgItem(IDC_VOLUME).Widget());
    EXPECT_EQ(volume->tickPosition(), QSlider::NoTicks);
}
} // namespace
