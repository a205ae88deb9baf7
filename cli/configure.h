// The engine settings ovix-play derives from its options, by the dialog's mappings.
#pragma once

#include "cli/options.h"

#include <cstdint>

// The channel mask a song starts with: the pan bits of A, B and C, then the channels that
// --mute switched off taken out (the dialog applies its switches only after the first
// buffer; here they hold from the start, so a muted channel never sounds).
uint32_t StartChannelMask(const PlayOptions& options);

// Writes the output configuration (SB16Bits, SBStereo, SBRate, SBOversample 1), speedfactor
// and the start channel mask into the session: the dialog's Play, before each file.
void ConfigureSession(const PlayOptions& options);

// The live settings of each buffer-done step: speedfactor again, and channelmask rebuilt from
// the song's own copy (songchannelmask) and the switches, as the dialog does.
void ApplyLiveSettings(const PlayOptions& options);
