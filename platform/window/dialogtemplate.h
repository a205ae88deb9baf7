// Dialog templates kept as data: the dialog's size, caption, font and styles and its control
// table, every position and size in dialog units (see dialogunits.h).
#pragma once

#include <cstdint>
#include <span>

enum class ControlKind {
    Edit,
    PushButton,
    DefPushButton, // the dialog's default button: Enter presses it
    CheckBox,      // automatic two-state check box
    ComboBox,      // drop-down with edit field, unsorted
    Trackbar,
    StaticText,
    StaticIcon, // the text is the icon resource's ID in decimal
    GroupBox,
};

// Control styles, or-ed together; each kind reads the ones that concern it.
enum ControlStyle : uint32_t {
    kTabStop = 1u << 0,
    kDisabled = 1u << 1,
    kBorder = 1u << 2,
    kReadOnly = 1u << 3,
    kAutoHScroll = 1u << 4,
    kVScroll = 1u << 5,
    kGroup = 1u << 6,
    kNoPrefix = 1u << 7,    // static text: '&' is shown, not a mnemonic
    kAlignRight = 1u << 8,  // static text
    kCenterImage = 1u << 9, // static text: centred vertically
    kVertical = 1u << 10,   // trackbar; minimum at the top
    kBothSides = 1u << 11,  // trackbar: ticks on both sides
    kNoTicks = 1u << 12,    // trackbar
    kAutoTicks = 1u << 13,  // trackbar: a tick at every tick-frequency step
};

// Dialog styles.
enum DialogStyle : uint32_t {
    kDsPopup = 1u << 0,
    kDsVisible = 1u << 1,
    kDsCaption = 1u << 2,
    kDsSysMenu = 1u << 3,
    kDsMinimizeBox = 1u << 4,
    kDsModalFrame = 1u << 5,
    kDs3dLook = 1u << 6,
    kDsAppWindow = 1u << 7, // extended style: the dialog has a task-bar button
};

inline constexpr int kNoControlId = -1; // static texts and frames have no ID of their own

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;                   // window text; "" for none
    std::span<const char* const> items; // combo box: initial items, in order
    uint32_t style;                     // ControlStyle bits
    int x, y, cx, cy;                   // dialog units
};

struct DialogTemplate {
    int id;
    int cx, cy; // client area, dialog units
    const char* caption;
    const char* fontname;
    int pointsize;
    uint32_t style;                            // DialogStyle bits
    std::span<const ControlTemplate> controls; // template (and tab) order
};
