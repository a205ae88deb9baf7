// How ovix-play's settings reach the engine: the same mappings as the desktop dialog's
// controls (output format, pan, channel switches, speed slider, volume slider), as tables.
#pragma once

#include <cstdint>

// The output formats in the dialog's order: name, SB16Bits, SBStereo.
struct OutputFormat {
    const char* name;
    int32_t sb16bits;
    int32_t sbstereo;
};
inline constexpr OutputFormat kOutputFormats[] = {
    {"16bit/stereo", 1, 1},
    {"16bit/mono", 1, 0},
    {"8bit/stereo", 0, 1},
    {"8bit/mono", 0, 0},
};
inline constexpr int kOutputFormatCount = sizeof(kOutputFormats) / sizeof(kOutputFormats[0]);

// Pan positions, as the dialog's combo indices.
enum class Pan { Left = 0, Centre = 1, Right = 2 };

// The channelmask bits of channel c (0 = A) at pan position p.
inline constexpr uint32_t kPanBits[3][3] = {
    {0x80, 0x88, 0x08}, // A: left, centre, right
    {0x40, 0x44, 0x04}, // B
    {0x20, 0x22, 0x02}, // C
};

// What a cleared On switch keeps of the mask: both bits of its channel go.
inline constexpr uint32_t kChannelOffMask[3] = {0x77, 0xBB, 0xDD};

// The mask at Play: 0, then the pan bits of A, B and C added in that order.
uint32_t PanChannelMask(const Pan pan[3]);

// mask with the channels whose switch is off (on[c] false) taken out.
uint32_t ApplyChannelSwitches(uint32_t mask, const bool on[3]);

// speedfactor from the speed slider's position m_speed (-20 top .. 0 bottom): -m_speed * 0.1.
double SpeedFactor(int32_t m_speed);

// The volume word from the volume slider's position m_volume (-255 top .. 0 bottom):
// 0x00FF00FF - m_volume * 0x01000100 in unsigned 32-bit arithmetic.
uint32_t VolumeWord(int32_t m_volume);
