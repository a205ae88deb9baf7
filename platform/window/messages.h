// Message and command numbers of the window layer. They keep the values the desktop program
// was designed with, so a number in a handler table reads the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum Message : uint32_t {
    kMsgPaint = 0x000F,
    kMsgQueryDragIcon = 0x0037,
    kMsgCommand = 0x0111,    // wparam: the command's ID
    kMsgSysCommand = 0x0112, // wparam: the system command (16 and up: the program's own)
    kMsgDropFiles = 0x0233,  // files dropped on the window; lparam: const DroppedFiles*
    kMsgWaveDone = 0x03BD,   // the wave-out device has finished a buffer; both parameters unused
};

// What kMsgDropFiles carries: the local files dropped, in order, each name in the system's
// file-name encoding. Valid while the message is handled.
struct DroppedFiles {
    const std::string* names;
    size_t count;
};

// Command IDs the dialog manager itself sends.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int ID_HELP = 0xE146;

// System commands of the dialog's system (context) menu.
inline constexpr uint32_t SC_MINIMIZE = 0xF020;
inline constexpr uint32_t SC_CLOSE = 0xF060;
