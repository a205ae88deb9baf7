/*
 * Passes the pan choices, as plain integers, and the channel switches to the shared Play mappings,
 * which work out the mask.
 */
#include "cli/mappings.h"

uint32_t PanChannelMask(const Pan pan[kChannels]) {
    const int indices[kChannels] = {static_cast<int>(pan[0]), static_cast<int>(pan[1]),
                                    static_cast<int>(pan[2])};
    return PanMask(indices);
}

uint32_t ApplyChannelSwitches(uint32_t mask, const bool on[kChannels]) {
    const bool switches[kChannels] = {on[0], on[1], on[2]};
    return SwitchedMask(mask, switches);
}
