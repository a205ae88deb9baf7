// ovix-play's pan and switch options in the terms of the Play command's mappings.
#pragma once

#include "players/playmappings.h"

#include <cstdint>

// The mask at Play: 0, then the pan bits of A, B and C added in that order.
uint32_t PanChannelMask(const Pan pan[kChannels]);

// mask with the channels whose switch is off (on[c] false) taken out.
uint32_t ApplyChannelSwitches(uint32_t mask, const bool on[kChannels]);
