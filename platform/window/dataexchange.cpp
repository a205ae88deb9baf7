/*
 * Moves one value between a dialog field and the control found by ID, in the direction
 * saveandvalidate picks; DDX_Control instead attaches a lasting Wnd.
 */
#include "platform/window/dataexchange.h"

#include "platform/window/dialog.h"
#include "platform/window/wnd.h"

void DDX_Control(DataExchange& dx, int id, Wnd& control) {
    // Repeated exchanges keep the first binding.
    if (!control.IsValid()) control.Attach(dx.dialog.GetDlgItem(id).Widget());
}

void DDX_Text(DataExchange& dx, int id, std::string& value) {
    Wnd control = dx.dialog.GetDlgItem(id);
    if (dx.saveandvalidate)
        value = control.GetWindowText();
    else if (control.GetWindowText() != value)
        control.SetWindowText(value);
}

void DDX_Check(DataExchange& dx, int id, int32_t& value) {
    Button box;
    box.Attach(dx.dialog.GetDlgItem(id).Widget());
    if (dx.saveandvalidate) {
        value = box.GetCheck();
        return;
    }
    // The reference makes this correction reach the caller's field too: 3 becomes 0 there.
    if (value < 0 || value > 2) value = 0;
    box.SetCheck(value);
}

void DDX_CBString(DataExchange& dx, int id, std::string& value) {
    ComboBox combo;
    combo.Attach(dx.dialog.GetDlgItem(id).Widget());
    // A prefix match changes the text: writing "ab" may select "Abc", which the next read stores.
    if (dx.saveandvalidate)
        value = combo.GetWindowText();
    else if (combo.SelectString(-1, value) == ComboBox::kError)
        combo.SetWindowText(value);
}

void DDX_Slider(DataExchange& dx, int id, int32_t& value) {
    SliderCtrl slider;
    slider.Attach(dx.dialog.GetDlgItem(id).Widget());
    // Clamping leaves the field alone: with range 0..100, 150 stays in it until the next read.
    if (dx.saveandvalidate)
        value = slider.GetPos();
    else
        slider.SetPos(value);
}
