// The bundled demo tune, composed for Ovix: a score (chords, melody, bass, drums) turned into
// the chip's fourteen register values for every 1/50-s frame.
#pragma once

#include <cstdint>
#include <vector>

// One frame of the tune: the values of registers 0 to 13, and whether register 13 is written
// in this frame (a write restarts the envelope; the VTX form stores 255 when it is not).
struct DemoFrame {
    uint8_t regs[14] = {};
    bool envrestart = false;
};

// Frames per sixteenth note: 6 frames at 50 Hz give 125 beats a minute.
inline constexpr int kFramesPerStep = 6;
inline constexpr int kStepsPerBar = 16;
inline constexpr int kFramesPerBar = kFramesPerStep * kStepsPerBar;

// Tone period of MIDI note n (28 = E1 to 98 = D7): 1773400 / (16 * freq), rounded; 0 outside.
uint16_t TonePeriod(int note);

// The whole tune, frame by frame (about 46 s). The same every run: integers only.
std::vector<DemoFrame> ComposeDemoTune();
