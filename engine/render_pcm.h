// The frame's chip samples straight into its PCM bytes at an oversample of 1: the chip's run
// loop hands each run of equal words to a sink that smooths and converts them on the spot, so
// no chip word is stored and a held level that the smoothing has reached is written as one
// repeated pattern. The bytes and the smoothing state are those of RenderChipStereo or
// RenderChipMono followed by ConvertChipFrame. Playback thread only.
#pragma once

// Renders the queued frame into session.framebytes and carries session.lastleft/lastright.
// Returns false, doing nothing, when the frame is not one it takes (an oversample above 1, a
// channel count that does not match the chip's layout, buffers of another size): the caller
// then renders it the long way.
bool RenderChipPcm();
