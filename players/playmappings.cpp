/*
 * Turns combo indices, switches and slider positions into engine values by constant tables and
 * plain arithmetic, keeping no state between calls. An index outside its table gives nullopt or no
 * pan bits, so a combo without a selection needs no check first. Slider positions are not
 * range-checked.
 */
#include "players/playmappings.h"

#include <array>

namespace {
constexpr std::array<int32_t, 2> kSampleRates = {44100, 22050};

// Rows: channels A, B, C; columns: left, centre, right (bits as in engine/chip.h).
constexpr uint32_t kPanBits[kChannels][3] = {
    {0x80, 0x88, 0x08},
    {0x40, 0x44, 0x04},
    {0x20, 0x22, 0x02},
};
constexpr uint32_t kChannelOffMasks[kChannels] = {0x77, 0xBB, 0xDD};

template <class T, size_t N> std::optional<T> Item(const std::array<T, N>& table, int index) {
    if (index < 0 || static_cast<size_t>(index) >= N) return std::nullopt;
    return table[static_cast<size_t>(index)];
}
} // namespace

std::optional<OutputFormat> OutputFormatOf(int index) {
    if (index < 0 || index >= kOutputFormatCount) return std::nullopt;
    return kOutputFormats[index];
}

std::optional<int32_t> SampleRateOf(int index) {
    return Item(kSampleRates, index);
}

uint32_t PanBits(int channel, int index) {
    if (channel < 0 || channel >= kChannels || index < 0 || index > 2) return 0;
    return kPanBits[channel][index];
}

uint32_t ChannelOffMask(int channel) {
    return channel >= 0 && channel < kChannels ? kChannelOffMasks[channel] : 0xFF;
}

uint32_t PanMask(const int (&indices)[kChannels]) {
    uint32_t mask = 0;
    for (int c = 0; c < kChannels; ++c)
        mask += PanBits(c, indices[c]); // "added": the bits of two channels never overlap
    return mask;
}

// Bits are only ever removed, so a channel switched on again gets back just what songmask holds
// for it. With 0xC6 and B off, 0xC6 & 0xBB leaves 0x82.
uint32_t SwitchedMask(uint32_t songmask, const bool (&on)[kChannels]) {
    uint32_t mask = songmask;
    for (int c = 0; c < kChannels; ++c)
        if (!on[c]) mask &= ChannelOffMask(c);
    return mask;
}

// The subtraction wraps modulo 2^32, so a negative position raises both halves: -1 gives
// 0x01FF01FF, -255 gives 0xFFFFFFFF.
uint32_t VolumeWord(int32_t position) {
    return 0x00FF00FFu - static_cast<uint32_t>(position) * 0x01000100u;
}

double SpeedFactor(int32_t position) {
    return -static_cast<double>(position) * 0.1;
}
