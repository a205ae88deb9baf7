// The settings as the main dialog uses them: read back at start-up and saved at Play and Exit.
#pragma once

#include <string>

// The values the dialog shows. Combo indices are -1 for "nothing selected".
struct DialogSettings {
    std::string filename; // the file-name field's text
    int volume = -255;    // volume slider position, -255 loudest .. 0 quietest
    int speed = -10;      // speed slider position, -20 (double tempo) .. 0
    bool channelA = true; // the On boxes
    bool channelB = true;
    bool channelC = true;
    int frequency = 0; // sample-rate combo index: 0 "44khz", 1 "22khz"
    int output = 0;    // output-format combo index, 0 "16bit/stereo" .. 3 "8bit/mono"
    int balanceA = 0;  // pan combo indices: 0 left, 1 centre, 2 right
    int balanceB = 2;
    int balanceC = 1;
    int maxpacket = 32; // the engine's frames per wave buffer; never saved
    bool hq = false;    // "quality" is "hq": the band-limited render mode; never written
};

// Start-up: every setting by the restore rule (missing ones are written back as defaults), in
// table order, applied as the dialog's controls would take it: sliders clamped to their range,
// a box ticked only for exactly "on", frequency item 0 only for exactly "0", any other
// frequency item 1, a combo index outside the items gives -1, maxpacket kept in 1..3000. The
// optional quality is read last and only read: hq for exactly "hq".
DialogSettings RestoreDialogSettings();

// Saves the eleven values the dialog owns, in the order filename, volume, speed, channelA..C,
// frequency, output, balanceA..C; maxpacket and quality are not written (a quality the user
// added stays in the file as it was). The caller passes the fields just
// read from the controls and the indices the combos report as selected (-1 when none).
void SaveSettings(const DialogSettings& values);
