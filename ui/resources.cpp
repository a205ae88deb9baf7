/*
 * Describes the main dialog, the About box, the menu text, the icon and the version texts as
 * tables, and hands them out as one ResourceTable. Control rows name their combo items, each
 * dialog names its control rows, and OvixResources joins the dialogs with the rest. PlayerDialog
 * finds its controls by the IDs in the rows and works with combo positions, so both must stay in
 * step with it.
 */
#include "ui/resources.h"

#include <array>

#include "platform/window/messages.h"
#include "ui/appicon.h"

namespace {
// The position is what gets saved and restored, so index 2 means "8bit/stereo" in the settings
// too, and reordering changes what a stored number selects. The count has to match the 4 that
// settings_keys.h uses to reject an index.
constexpr std::array<const char*, 4> kOutputItems{"16bit/stereo", "16bit/mono", "8bit/stereo",
                                                  "8bit/mono"};
constexpr std::array<const char*, 2> kRateItems{"44khz", "22khz"};
// Shared by the three pan combos; the default indices 0, 2 and 1 put channel A left, B right and C
// centre.
constexpr std::array<const char*, 3> kPanItems{"left", "centre", "right"};

constexpr uint32_t kCombo = kVScroll | kTabStop; // drop-down with edit field, unsorted
// The channel labels end at 138 + 40 = 178, just short of the combos at 181, so right-aligned text
// sits next to its combo.
constexpr uint32_t kLabelRight = kAlignRight | kCenterImage;

using K = ControlKind;

// Dialog 102, in template (and tab) order.
const ControlTemplate kMainControls[] = {
    {IDC_FILENAME, K::Edit, "", {}, kBorder | kAutoHScroll | kTabStop, 61, 11, 197, 14},
    {IDC_BROWSE, K::PushButton, "&Browse...", {}, kTabStop, 265, 11, 50, 14},
    {IDC_PLAY, K::PushButton, "&Play", {}, kTabStop, 215, 124, 50, 14},
    {2, K::PushButton, "&Exit", {}, kTabStop, 215, 142, 50, 14},
    {IDC_OUTPUT, K::ComboBox, "", kOutputItems, kCombo, 68, 58, 54, 68},
    {IDC_FREQUENCY, K::ComboBox, "", kRateItems, kCombo, 68, 80, 54, 63},
    {IDC_MIDI, K::CheckBox, "Midi Control", {}, kDisabled | kTabStop, 68, 102, 53, 10},
    {IDC_BALANCEA, K::ComboBox, "", kPanItems, kCombo, 181, 60, 48, 44},
    {IDC_CHANNELA, K::CheckBox, "On", {}, kTabStop, 236, 63, 28, 10},
    {IDC_BALANCEB, K::ComboBox, "", kPanItems, kCombo, 181, 78, 48, 44},
    {IDC_CHANNELB, K::CheckBox, "On", {}, kTabStop, 236, 81, 28, 10},
    {IDC_BALANCEC, K::ComboBox, "", kPanItems, kCombo, 181, 96, 48, 44},
    {IDC_CHANNELC, K::CheckBox, "On", {}, kTabStop, 235, 99, 28, 10},
    {IDC_VOLUME, K::Trackbar, "", {}, kVertical | kBothSides | kNoTicks | kTabStop, 24, 56, 16, 96},
    {kNoControlId, K::StaticText, "Music File:", {}, 0, 21, 13, 34, 8},
    {kNoControlId, K::StaticText, "Channel A:", {}, kLabelRight, 138, 60, 40, 12},
    {kNoControlId, K::StaticText, "Channel B:", {}, kLabelRight, 138, 78, 40, 12},
    {kNoControlId, K::StaticText, "Channel C:", {}, kLabelRight, 138, 96, 40, 12},
    {kNoControlId, K::GroupBox, "AY Channels", {}, 0, 134, 46, 132, 71},
    {kNoControlId, K::GroupBox, "Volume", {}, 0, 14, 46, 36, 110},
    {IDC_PROGRESS, K::Trackbar, "", {}, kBothSides | kNoTicks | kTabStop, 69, 137, 123, 15},
    {kNoControlId, K::GroupBox, "Progress", {}, 0, 64, 127, 133, 29},
    {kNoControlId, K::GroupBox, "Output", {}, 0, 63, 46, 63, 71},
    {IDC_INFO, K::PushButton, "&Info", {}, kTabStop, 265, 30, 50, 14},
    {IDC_NOWPLAYING,
     K::Edit,
     "",
     {},
     kReadOnly | kBorder | kAutoHScroll | kTabStop,
     61,
     30,
     197,
     14},
    {kNoControlId, K::StaticText, "Now Playing:", {}, 0, 13, 32, 42, 8},
    {IDC_SPEED,
     K::Trackbar,
     "",
     {},
     kVertical | kBothSides | kAutoTicks | kTabStop,
     287,
     56,
     25,
     96},
    {kNoControlId, K::GroupBox, "Speed", {}, 0, 280, 46, 35, 110},
    {kNoControlId, K::StaticText, "1", {}, 0, 283, 100, 8, 8},
    {kNoControlId, K::StaticText, "0", {}, 0, 283, 140, 8, 8},
    {kNoControlId, K::StaticText, "2", {}, 0, 283, 60, 8, 8},
};

// The controls reach 315 across (265 + 50 for Browse) and 156 down (142 + 14 for Exit), which
// leaves a margin of 14 at the right and at the bottom of 329 by 170.
const DialogTemplate kMainDialog{IDD_OVIX_DIALOG,
                                 329,
                                 170,
                                 "Ovix Music Player v2.200 / zelkin / [azx/psg/vtx]",
                                 "MS Sans Serif",
                                 8,
                                 kDsPopup | kDsVisible | kDsCaption | kDsSysMenu | kDsMinimizeBox |
                                     kDsModalFrame | kDs3dLook | kDsAppWindow,
                                 kMainControls};

// Dialog 100. The two lower lines are ours to word.
const ControlTemplate kAboutControls[] = {
    {kNoControlId, K::StaticIcon, "128", {}, 0, 11, 17, 20, 20},
    {kNoControlId, K::StaticText, "Ovix v2.100", {}, kNoPrefix | kGroup, 40, 9, 119, 8},
    {kNoControlId,
     K::StaticText,
     "AY-3-8910 music player: PSG, VTX, AZX",
     {},
     kGroup,
     40,
     24,
     147,
     8},
    {IDOK, K::DefPushButton, "OK", {}, kGroup | kTabStop, 178, 7, 50, 14},
    {kNoControlId, K::StaticText, "Brindlemark", {}, kGroup, 40, 39, 147, 8},
};

// The OK button ends at 178 + 50 = 228, leaving 7 of the 235. The icon row gives its icon as the
// text "128", which has to follow IDR_MAINFRAME.
const DialogTemplate kAboutDialog{IDD_ABOUTBOX,
                                  235,
                                  55,
                                  "About Ovix",
                                  "MS Sans Serif",
                                  8,
                                  kDsPopup | kDsCaption | kDsSysMenu | kDsModalFrame,
                                  kAboutControls};

const DialogTemplate* const kDialogs[] = {&kMainDialog, &kAboutDialog};

// OnInitDialog puts this in the system menu after a separator; an empty text would leave out both.
const StringResource kStrings[] = {{IDS_ABOUTBOX, "&About ovix..."}};

// The window title and the About box spell their version texts themselves, so a change here does
// not reach them.
const VersionResource kVersion{"2, 2, 0, 1",
                               "2, 2, 0, 1",
                               "Brindlemark",
                               "Ovix Music Player",
                               "Ovix",
                               "Copyright (C) Brindlemark",
                               "Ovix is a trademark of Brindlemark",
                               "Ovix.exe",
                               "Ovix Music Player"};

} // namespace

const ResourceTable& OvixResources() {
    // Built on first use: the static PlayerApp asks for it during static initialisation.
    static const IconResource icons[] = {{IDR_MAINFRAME, AppIconPng()}};
    // The icon list is static as well and comes first, so it is destroyed after the table made
    // from it.
    static const ResourceTable resources{kDialogs, kStrings, icons, &kVersion};
    return resources;
}
