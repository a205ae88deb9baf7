#include "platform/window/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cstdlib>

namespace {
QString Text(const ControlTemplate& c) {
    return QString::fromUtf8(c.text);
}

QWidget* MakeEdit(const ControlTemplate& c, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setFrame((c.style & kBorder) != 0);
    edit->setReadOnly((c.style & kReadOnly) != 0);
    edit->setText(Text(c));
    return edit;
}

QWidget* MakePushButton(const ControlTemplate& c, QWidget* parent) {
    auto* button = new QPushButton(Text(c), parent);
    // Enter is the dialog's to route (dialog.cpp): no button defaults by itself.
    button->setAutoDefault(false);
    button->setDefault(c.kind == ControlKind::DefPushButton);
    return button;
}

QWidget* MakeComboBox(const ControlTemplate& c, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true); // drop-down with edit field
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const char* item : c.items)
        combo->addItem(QString::fromUtf8(item));
    combo->setCurrentIndex(-1);
    // A drop-down combo box does not complete typed text into an item, and editing the text
    // clears the selection: GetCurSel gives -1 ("nothing selected") for a typed text, even one
    // that reads like an item, until an item is chosen from the list again.
    combo->setCompleter(nullptr);
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                     [combo](const QString& text) {
                         if (combo->currentIndex() < 0) return;
                         QLineEdit* edit = combo->lineEdit();
                         const int cursor = edit->cursorPosition();
                         combo->setCurrentIndex(-1); // clears the text too
                         edit->setText(text);
                         edit->setCursorPosition(cursor);
                     });
    return combo;
}

QWidget* MakeTrackbar(const ControlTemplate& c, QWidget* parent) {
    const bool vertical = (c.style & kVertical) != 0;
    auto* slider = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, parent);
    if (vertical) {
        // A vertical trackbar has its minimum at the top; the keys move the thumb the way it
        // looks (Up toward the top).
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
    }
    slider->setRange(0, 100); // the trackbar's initial range
    slider->setPageStep(20);
    if (c.style & kNoTicks)
        slider->setTickPosition(QSlider::NoTicks);
    else
        slider->setTickPosition((c.style & kBothSides) ? QSlider::TicksBothSides
                                                       : QSlider::TicksBelow);
    slider->setTickInterval(1);
    return slider;
}

QWidget* MakeStaticText(const ControlTemplate& c, QWidget* parent) {
    auto* label = new QLabel(Text(c), parent);
    label->setTextFormat(Qt::PlainText);
    Qt::Alignment align = (c.style & kAlignRight) ? Qt::AlignRight : Qt::AlignLeft;
    align |= (c.style & kCenterImage) ? Qt::AlignVCenter : Qt::AlignTop;
    label->setAlignment(align);
    return label;
}

QWidget* MakeStaticIcon(const ControlTemplate& c, const ResourceTable& resources, const QRect& rect,
                        QWidget* parent) {
    auto* label = new QLabel(parent);
    const QIcon icon = resources.LoadIcon(std::atoi(c.text));
    label->setPixmap(icon.pixmap(rect.size()));
    return label;
}

QWidget* MakeGroupBox(const ControlTemplate& c, QWidget* parent) {
    auto* group = new QGroupBox(Text(c), parent);
    // A frame lies under the controls it surrounds and never takes their clicks.
    group->setAttribute(Qt::WA_TransparentForMouseEvents);
    return group;
}
} // namespace

QWidget* CreateControl(const ControlTemplate& c, const DialogBaseUnits& base,
                       const ResourceTable& resources, QWidget* parent) {
    const QRect rect = DialogToPixels(base, c.x, c.y, c.cx, c.cy);
    QWidget* widget = nullptr;
    switch (c.kind) {
    case ControlKind::Edit:
        widget = MakeEdit(c, parent);
        break;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
        widget = MakePushButton(c, parent);
        break;
    case ControlKind::CheckBox:
        widget = new QCheckBox(Text(c), parent);
        break;
    case ControlKind::ComboBox:
        widget = MakeComboBox(c, parent);
        break;
    case ControlKind::Trackbar:
        widget = MakeTrackbar(c, parent);
        break;
    case ControlKind::StaticText:
        widget = MakeStaticText(c, parent);
        break;
    case ControlKind::StaticIcon:
        widget = MakeStaticIcon(c, resources, rect, parent);
        break;
    case ControlKind::GroupBox:
        widget = MakeGroupBox(c, parent);
        break;
    }
    widget->setProperty(kIdProperty, c.id);
    QRect place = rect;
    // A combo box's template height is that of its dropped-down list; closed, it is one line.
    if (c.kind == ControlKind::ComboBox)
        place.setHeight(std::min(rect.height(), widget->sizeHint().height()));
    widget->setGeometry(place);
    widget->setEnabled((c.style & kDisabled) == 0);
    const bool takesfocus = c.kind != ControlKind::StaticText &&
                            c.kind != ControlKind::StaticIcon && c.kind != ControlKind::GroupBox;
    if (takesfocus) widget->setFocusPolicy((c.style & kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
    if (c.kind == ControlKind::GroupBox) widget->lower();
    return widget;
}
