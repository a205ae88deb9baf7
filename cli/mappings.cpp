#include "cli/mappings.h"

uint32_t PanChannelMask(const Pan pan[3]) {
    uint32_t mask = 0;
    for (int c = 0; c < 3; ++c)
        mask += kPanBits[c][static_cast<int>(pan[c])];
    return mask;
}

uint32_t ApplyChannelSwitches(uint32_t mask, const bool on[3]) {
    for (int c = 0; c < 3; ++c)
        if (!on[c]) mask &= kChannelOffMask[c];
    return mask;
}

double SpeedFactor(int32_t m_speed) {
    return -m_speed * 0.1;
}

uint32_t VolumeWord(int32_t m_volume) {
    return 0x00FF00FFu - static_cast<uint32_t>(m_volume) * 0x01000100u;
}
