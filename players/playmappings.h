// From the Play command's choices to the engine's configuration: the output format, the
// sample rate, the pan bits and On switches of the channel mask, the volume word and the
// speed. Shared by the desktop dialog's controls and ovix-play's options.
#pragma once

#include <cstdint>
#include <optional>

// An output-format combo item (index 0 "16bit/stereo" .. 3 "8bit/mono").
struct OutputFormat {
    const char* name; // the combo's item text
    int32_t bits16;   // SB16Bits
    int32_t stereo;   // SBStereo
};
inline constexpr OutputFormat kOutputFormats[] = {
    {"16bit/stereo", 1, 1},
    {"16bit/mono", 1, 0},
    {"8bit/stereo", 0, 1},
    {"8bit/mono", 0, 0},
};
inline constexpr int kOutputFormatCount = sizeof(kOutputFormats) / sizeof(kOutputFormats[0]);
// The format of combo index `index`; nullopt for no selection (the engine's stays unchanged).
std::optional<OutputFormat> OutputFormatOf(int index);

// SBRate of sample-rate combo index `index` (0 "44khz", 1 "22khz"); nullopt for no selection.
std::optional<int32_t> SampleRateOf(int index);

// The three channels, A, B, C.
inline constexpr int kChannels = 3;

// Pan positions, as the pan combos' indices.
enum class Pan { Left = 0, Centre = 1, Right = 2 };

// Pan bits of channel `channel` (0 A .. 2 C) for pan combo index `index` (0 left, 1 centre,
// 2 right); 0 for no selection.
uint32_t PanBits(int channel, int index);

// The mask that keeps every channel but `channel` (a clear On box removes both its bits).
uint32_t ChannelOffMask(int channel);

// The channel mask at Play: the pan bits of A, then B, then C (indices as PanBits).
uint32_t PanMask(const int (&indices)[kChannels]);

// The mask after a finished buffer: songmask with the channels whose On box is clear removed.
uint32_t SwitchedMask(uint32_t songmask, const bool (&on)[kChannels]);

// The device volume word of volume slider position `position` (-255 loudest .. 0): low 16
// bits left, high 16 bits right, each 255 + 256 x -position. Unsigned 32-bit arithmetic.
uint32_t VolumeWord(int32_t position);

// speedfactor of speed slider position `position` (-20 .. 0): -position x 0.1, so -20 gives
// 2.0, -10 1.0 and 0 holds the song on its frame.
double SpeedFactor(int32_t position);
