// Stems: each channel alone beside the mix, from one pass of the chip. While stems are on,
// every RenderFrame steps the tone, noise and envelope generators once and makes four frames:
// the mix (which goes its usual way) and channels A, B and C, each exactly the frame that
// RenderFrame makes when channelmask keeps that channel's bits alone, with its own smoothing.
#pragma once

#include "engine/capture.h"

inline constexpr int kStemChannels = 3; // A, B, C

// From the next frame on, channel c's frames go to sinks[c] (none may be null) before the
// mix reaches session.framesink. Call on the playback thread between frames, or before it
// starts; the smoothing of the stems starts afresh whenever the output opens.
void BeginStems(FrameSink* const (&sinks)[kStemChannels]);

// Back to the mix alone; frees the stems' buffers.
void EndStems();
