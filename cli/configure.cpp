/*
 * Copies the parsed options into the engine's shared settings, in full before a song, then speed
 * and channel mask alone while it plays.
 */
#include "cli/configure.h"

#include "engine/session.h"
#include "players/song.h"

uint32_t StartChannelMask(const PlayOptions& options) {
    return ApplyChannelSwitches(PanChannelMask(options.pan), options.channelon);
}

void ConfigureSession(const PlayOptions& options) {
    // options.format must be a valid index of kOutputFormats; --format stores only the index of a
    // name it matched.
    const OutputFormat& format = kOutputFormats[options.format];
    session.SB16Bits = format.bits16;
    session.SBStereo = format.stereo;
    session.SBRate = options.rate;
    session.SBOversample = 1;
    session.quality = options.quality;
    session.speedfactor = SpeedFactor(options.m_speed);
    session.channelmask = StartChannelMask(options);
    chipchoice = options.chip;
    songrepeat = static_cast<uint32_t>(options.loop);
}

void ApplyLiveSettings(const PlayOptions& options) {
    session.speedfactor = SpeedFactor(options.m_speed);
    session.channelmask = ApplyChannelSwitches(songchannelmask.load(), options.channelon);
}
