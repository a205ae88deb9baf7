// Dialog data exchange: the transfer between a dialog's fields and its controls, one call per
// control, in both directions (UpdateData).
#pragma once

#include <cstdint>
#include <string>

class Dialog;
class Wnd;

struct DataExchange {
    Dialog& dialog;
    bool saveandvalidate; // true: controls to fields; false: fields to controls
};

// Binds `control` to the dialog's control `id` (both directions).
void DDX_Control(DataExchange& dx, int id, Wnd& control);
// A window text and a string; writing sets the text only when it differs.
void DDX_Text(DataExchange& dx, int id, std::string& value);
// A check box's state (0, 1, 2) and an integer; writing takes a value outside 0..2 as 0.
void DDX_Check(DataExchange& dx, int id, int32_t& value);
// Reading gives the combo's text; writing selects the first item that begins with the string,
// ignoring case, or sets the text itself when none does.
void DDX_CBString(DataExchange& dx, int id, std::string& value);
// A trackbar's position and an integer (writing is clamped to the range).
void DDX_Slider(DataExchange& dx, int id, int32_t& value);
