// Handles to a dialog's controls, with the operations the program uses on them. A handle is
// empty (IsValid false) until bound; the control itself belongs to its dialog.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

class Wnd {
  public:
    Wnd() = default;
    explicit Wnd(QWidget* widget) : widget_(widget) {}

    // Binds the handle to `widget` (DDX_Control); an empty handle once the widget is gone.
    void Attach(QWidget* widget) { widget_ = widget; }
    QWidget* Widget() const { return widget_; }
    bool IsValid() const { return widget_ != nullptr; }

    // The control's ID in its dialog template; kNoControlId for none.
    int GetDlgCtrlID() const;
    // Disabling the control that has the focus parks the focus on its dialog instead of
    // passing it on to the next control (a press meant for Play/Stop would reach Exit);
    // enabling it again gives it the focus back, unless the user has moved it meanwhile.
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    // The window text (UTF-8): a button's or label's caption, an edit's or combo's text. An
    // edit's text is in the system's file-name encoding, and keeps the exact bytes it was set
    // from (a name that is not valid UTF-8 included) while the user leaves it as it is.
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;

  protected:
    QPointer<QWidget> widget_;
};

// Whether the focus of dialog window `window` is parked (see Wnd::EnableWindow).
bool FocusParked(const QWidget& window);

class Button : public Wnd {
  public:
    // 0 clear, 1 ticked, 2 indeterminate (never for a two-state box, which shows 2 as ticked).
    int GetCheck() const;
    void SetCheck(int state);
};

class Edit : public Wnd {};

class ComboBox : public Wnd {
  public:
    static constexpr int kError = -1;
    int GetCount() const;
    // The selected item's index, kError for none.
    int GetCurSel() const;
    // Selects item `index`; one outside the items clears the selection and gives kError.
    int SetCurSel(int index);
    // Selects the first item after `after` (-1: from the top, wrapping round) whose text begins
    // with `prefix`, ignoring case; kError (selection unchanged) when none does.
    int SelectString(int after, const std::string& prefix);
    std::string GetLBText(int index) const;
};

class SliderCtrl : public Wnd {
  public:
    // The position is kept within the range; `redraw` is accepted for the calls' sake, the
    // control always repaints.
    void SetRange(int minimum, int maximum, bool redraw = false);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int position);
    int GetPos() const;
    // A tick mark every `frequency` positions (automatic-ticks trackbars).
    void SetTicFreq(int frequency);
    int GetTicFreq() const;
};
