/*
 * Carries out the handle operations on the Qt widget held, casting it where needed to the class
 * that offers them. On a button, combo or slider handle, an empty handle or a control of another
 * kind makes a setter do nothing and a getter give 0, an empty text or kError. What must outlast a
 * call is kept in properties on the widgets, so separate handles to one control agree:
 * EnableWindow stores the parked control that FocusParked looks for, and SetWindowText stores the
 * bytes that GetWindowText checks.
 */
#include "platform/window/wnd.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include "platform/window/controls.h"

namespace {
// The cast gives nullptr for a null widget as well as for one of another class, so callers need a
// single test.
template <class W> W* As(QWidget* widget) {
    return qobject_cast<W*>(widget);
}

// On the dialog window: the control that waits, disabled, for its focus.
constexpr const char* kParkedProperty = "ovixParkedFocus";
// On an edit: the bytes its text was last set from, kept while the text shown is theirs.
constexpr const char* kBytesProperty = "ovixTextBytes";
} // namespace

// The property alone proves nothing: it stays set when the user moves the focus elsewhere, until
// the parked control is enabled again.
bool FocusParked(const QWidget& window) {
    return window.focusWidget() == &window &&
           qvariant_cast<QObject*>(window.property(kParkedProperty)) != nullptr;
}

int Wnd::GetDlgCtrlID() const {
    if (!widget_) return kNoControlId;
    const QVariant id = widget_->property(kIdProperty);
    return id.isValid() ? id.toInt() : kNoControlId;
}

void Wnd::EnableWindow(bool enable) {
    if (!widget_) return;
    QWidget* top = widget_->window();
    if (top == widget_) {
        widget_->setEnabled(enable);
        return;
    }
    // The focus has to leave before the control is disabled below, because Qt would otherwise hand
    // it to the next control in the tab order. A control that is already disabled parks nothing.
    if (!enable && widget_->isEnabled() && top->focusWidget() == widget_) {
        top->setFocus(Qt::OtherFocusReason);
        top->setProperty(kParkedProperty, QVariant::fromValue<QObject*>(widget_.data()));
    }
    widget_->setEnabled(enable);
    // The mark is cleared even if the user has moved the focus, so a later call cannot pull it
    // back.
    if (enable && qvariant_cast<QObject*>(top->property(kParkedProperty)) == widget_.data()) {
        if (top->focusWidget() == top) widget_->setFocus(Qt::OtherFocusReason);
        top->setProperty(kParkedProperty, QVariant());
    }
}

// Also false while a parent of the control is disabled, as Qt passes that state down.
bool Wnd::IsWindowEnabled() const {
    return widget_ && widget_->isEnabled();
}

void Wnd::SetWindowText(const std::string& text) {
    const QString q = QString::fromStdString(text);
    if (auto* edit = As<QLineEdit>(widget_)) {
        // An edit holds file names, whose bytes need not be text in any encoding: it shows
        // them as the system's file-name conversion can, and gives back the very bytes it was
        // given until the user changes the text.
        const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
        edit->setText(QFile::decodeName(bytes));
        edit->setProperty(kBytesProperty, bytes);
    } else if (auto* combo = As<QComboBox>(widget_))
        combo->setEditText(q);
    else if (auto* button = As<QAbstractButton>(widget_))
        button->setText(q);
    else if (auto* label = As<QLabel>(widget_))
        label->setText(q);
    else if (auto* group = As<QGroupBox>(widget_))
        group->setTitle(q);
    else if (widget_)
        widget_->setWindowTitle(q);
}

std::string Wnd::GetWindowText() const {
    QString q;
    if (auto* edit = As<QLineEdit>(widget_)) {
        // The stored bytes count only while they still decode to the text shown. In a UTF-8 locale
        // a lone byte 0xFF shows as the replacement character, which would encode to three other
        // bytes and name no such file.
        const QByteArray bytes = edit->property(kBytesProperty).toByteArray();
        const QByteArray shown = bytes.isNull() || QFile::decodeName(bytes) != edit->text()
                                     ? QFile::encodeName(edit->text())
                                     : bytes;
        return shown.toStdString();
    } else if (auto* combo = As<QComboBox>(widget_))
        q = combo->currentText();
    else if (auto* button = As<QAbstractButton>(widget_))
        q = button->text();
    else if (auto* label = As<QLabel>(widget_))
        q = label->text();
    else if (auto* group = As<QGroupBox>(widget_))
        q = group->title();
    else if (widget_)
        q = widget_->windowTitle();
    return q.toStdString();
}

int Button::GetCheck() const {
    auto* box = As<QAbstractButton>(widget_);
    if (!box) return 0;
    // Tested first because Qt reports a partially checked box as checked, which would come out as
    // 1.
    if (auto* check = As<QCheckBox>(widget_); check && check->checkState() == Qt::PartiallyChecked)
        return 2;
    return box->isChecked() ? 1 : 0;
}

void Button::SetCheck(int state) {
    auto* check = As<QCheckBox>(widget_);
    if (!check) return;
    if (state == 2 && check->isTristate())
        check->setCheckState(Qt::PartiallyChecked);
    else
        check->setChecked(state != 0);
}

int ComboBox::GetCount() const {
    auto* combo = As<QComboBox>(widget_);
    return combo ? combo->count() : 0;
}

int ComboBox::GetCurSel() const {
    auto* combo = As<QComboBox>(widget_);
    return combo && combo->currentIndex() >= 0 ? combo->currentIndex() : kError;
}

int ComboBox::SetCurSel(int index) {
    auto* combo = As<QComboBox>(widget_);
    if (!combo) return kError;
    if (index < 0 || index >= combo->count()) {
        combo->setCurrentIndex(-1); // clears the edit field too
        return kError;
    }
    combo->setCurrentIndex(index);
    return index;
}

int ComboBox::SelectString(int after, const std::string& prefix) {
    auto* combo = As<QComboBox>(widget_);
    if (!combo) return kError;
    const QString p = QString::fromStdString(prefix);
    const int count = combo->count();
    const int start = after < 0 || after >= count ? 0 : after + 1;
    // With 5 items and after = 3 the order is 4, 0, 1, 2, 3, so the item at after is tried last.
    // With no items the loop body, and its modulo by count, is never reached.
    for (int n = 0; n < count; ++n) {
        const int i = (start + n) % count;
        // An empty prefix begins every item, so it selects the first one.
        if (combo->itemText(i).startsWith(p, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return i;
        }
    }
    return kError;
}

std::string ComboBox::GetLBText(int index) const {
    auto* combo = As<QComboBox>(widget_);
    return combo ? combo->itemText(index).toStdString() : std::string();
}

// Call this before SetPos: on a new slider, whose range is 0 to 99, SetPos(500) stops at 99 and a
// later range of 0 to 1000 leaves it there.
void SliderCtrl::SetRange(int minimum, int maximum, bool) {
    if (auto* slider = As<QSlider>(widget_)) slider->setRange(minimum, maximum);
}

int SliderCtrl::GetRangeMin() const {
    auto* slider = As<QSlider>(widget_);
    return slider ? slider->minimum() : 0;
}

int SliderCtrl::GetRangeMax() const {
    auto* slider = As<QSlider>(widget_);
    return slider ? slider->maximum() : 0;
}

void SliderCtrl::SetPos(int position) {
    if (auto* slider = As<QSlider>(widget_)) slider->setValue(position); // clamped to the range
}

int SliderCtrl::GetPos() const {
    auto* slider = As<QSlider>(widget_);
    return slider ? slider->value() : 0;
}

void SliderCtrl::SetTicFreq(int frequency) {
    if (auto* slider = As<QSlider>(widget_)) slider->setTickInterval(frequency);
}

int SliderCtrl::GetTicFreq() const {
    auto* slider = As<QSlider>(widget_);
    return slider ? slider->tickInterval() : 0;
}
