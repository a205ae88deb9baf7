/*
 * Holds the one playback state and its event queue, sizes the frame buffers for a song, empties
 * them afterwards, and follows every nonzero stop request with a wake-up of blocked output waits.
 */
#include "engine/session.h"

#include "engine/waveout.h"

PlaybackSession session;
FrameEventQueue eventqueue;

void StopFlag::store(int32_t v) {
    value_.store(v);
    if (v != 0) WakeWaveOutputWaits(); // after the store: a waiter that wakes sees it
}

int32_t StopFlag::exchange(int32_t v) {
    const int32_t old = value_.exchange(v);
    // Depends on the new value alone, so a repeated stop wakes the waits again.
    if (v != 0) WakeWaveOutputWaits();
    return old;
}

bool AppendEvent(uint8_t reg, uint8_t value, uint32_t stamp) {
    // Tested before count grows, so the index stays below kMaxEvents in all three arrays.
    if (eventqueue.count >= kMaxEvents) return false;
    const uint32_t i = eventqueue.count++;
    eventqueue.registers[i] = reg;
    eventqueue.values[i] = value;
    eventqueue.stamps[i] = stamp;
    return true;
}

void SetupSession() {
    if (session.SBOversample.load() == 0) session.SBOversample = 1;
    if (session.maxpacket.load() < 1) session.maxpacket = 1; // a packet needs one frame
    int32_t rate = session.SBRate.load();
    if (rate < 50) rate = 50;
    // At the default 45454: 909 + 1 = 910 samples, so 1820 words in stereo and 3640 bytes.
    session.SBSamples = rate / 50 + 1;
    session.channelcount = session.SBStereo.load() == 1 ? 2 : 1;
    session.framewords = session.SBSamples * session.channelcount;
    const size_t words = static_cast<size_t>(session.framewords);
    // Needs the oversample already raised from 0, which would size this buffer to nothing.
    session.chipbuffer.assign(words * session.SBOversample.load(), 0);
    session.framebuffer.assign(words, 0);
    session.framebytes.assign(words * 2, 0);
}

void FreeSession() {
    session.chipbuffer = {};
    session.framebuffer = {};
    session.framebytes = {};
}
