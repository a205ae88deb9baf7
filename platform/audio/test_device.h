// The "test" device: no sound, no clock of its own. A test advances its clock by a number of
// sample frames; every buffer that finishes within them is marked done, its bytes are
// recorded, and its message is posted on the advancing thread. Failures on demand.
#pragma once

#include "platform/audio/wave_device.h"

#include <cstdint>
#include <vector>

// Error codes the next calls return (0: succeed). writefailat n > 0: the n-th WaveOutWrite
// after the setting (1 = the next one) fails with code write; 0 with write != 0: every one.
struct TestDeviceFailures {
    WaveResult query = kWaveOk;
    WaveResult open = kWaveOk;
    WaveResult prepare = kWaveOk;
    WaveResult write = kWaveOk;
    int32_t writefailat = 0;
};
void SetTestDeviceFailures(const TestDeviceFailures& failures);

struct TestDeviceState {
    bool open = false;
    bool paused = false;
    WaveFormat format;
    uint32_t volume = 0;
    std::vector<WaveHeader*> queue; // front first: the front one is playing
    uint64_t playedframes = 0;      // sample frames played since open
    uint32_t position = 0;          // bytes of the front buffer already played
};
TestDeviceState GetTestDeviceState();

// Plays frames sample frames of the queue (nothing while paused or empty). Returns how many
// buffers finished; their messages have been posted before it returns.
int32_t AdvanceTestDevice(uint64_t frames);
// Plays until the front buffer has finished (no-op when the queue is empty); returns 0 or 1.
int32_t FinishTestBuffer();

// The bytes of every buffer played to its end since the last call, in order (volume applied),
// in the device format.
std::vector<uint8_t> TakeTestDevicePlayed();

// Resets failures and recordings (not an open device).
void ResetTestDevice();
