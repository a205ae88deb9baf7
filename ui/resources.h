// The player's resources: main dialog 102, About box 100, string 101, icon 128 and the version
// texts.
#pragma once

#include "platform/window/resources.h"

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_OVIX_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;

// The main dialog's control IDs.
enum ControlId : int {
    IDC_PLAY = 1000,
    IDC_FILENAME = 1001,
    IDC_BROWSE = 1002,
    IDC_BALANCEA = 1003,
    IDC_CHANNELA = 1004,
    IDC_BALANCEB = 1005,
    IDC_CHANNELB = 1006,
    IDC_BALANCEC = 1007,
    IDC_CHANNELC = 1008,
    IDC_VOLUME = 1009,
    IDC_PROGRESS = 1010,
    IDC_MIDI = 1011,
    IDC_OUTPUT = 1012,
    IDC_FREQUENCY = 1013,
    IDC_NOWPLAYING = 1014,
    IDC_INFO = 1015,
    IDC_SPEED = 1016,
};

// The About entry's system command.
inline constexpr uint32_t IDM_ABOUTBOX = 0x0010;

const ResourceTable& OvixResources();
