/*
 * Plays the device queue on the caller's thread, with no sound and no thread of its own.
 * WaveOutWrite fills the queue; a test's call to AdvanceTestDevice or FinishTestBuffer then moves
 * through it by way of PlayFront, which records the finished bytes and has the message posted. The
 * failure settings, the write count and the recording are globals under testmutex and outlive a
 * device, while queue and position belong to the open device and need its mutex too.
 */
#include "platform/audio/test_device.h"

#include "platform/audio/device_internal.h"

#include <algorithm>
#include <new>

namespace {

struct TestDevice;

// Lock order: testmutex before a device's mutex.
std::mutex testmutex;
TestDevice* current = nullptr;
TestDeviceFailures failures;
int32_t writes = 0; // since the failures were set
std::vector<uint8_t> played;

struct TestDevice final : WaveDevice {
    using WaveDevice::WaveDevice;
    WaveResult InjectedFailure(WaveOp op) override {
        std::lock_guard lock(testmutex);
        if (op == WaveOp::Prepare) return failures.prepare;
        // Counts every attempt, failed or not: with writefailat 3 the third write after the
        // setting fails and the fourth passes again.
        ++writes;
        if (failures.write == kWaveOk) return kWaveOk;
        if (failures.writefailat == 0 || failures.writefailat == writes) return failures.write;
        return kWaveOk;
    }
    // WaveOutClose has released the device's mutex by now, so taking testmutex keeps the lock
    // order. With current cleared, the functions below can no longer reach the device that is
    // about to be deleted.
    void Shutdown() override {
        std::lock_guard lock(testmutex);
        if (current == this) current = nullptr;
    }
};

// With testmutex and the device's mutex held: plays up to frames of the front buffer.
uint64_t PlayFront(TestDevice& d, uint64_t frames, bool& finished) {
    WaveHeader* h = d.queue.front();
    (void)h->flags.load(std::memory_order_acquire);
    const uint32_t align = d.format.nBlockAlign;
    // 10 bytes at 4 per frame give usable 8; from position 4 one frame is left, so a request for 5
    // takes 1 and finishes the buffer.
    const uint32_t usable = h->length - h->length % align;
    const uint64_t left = (usable - std::min(usable, d.position)) / align;
    const uint64_t take = std::min(left, frames);
    d.position += static_cast<uint32_t>(take * align);
    d.playedframes += take;
    finished = d.position >= usable;
    if (finished) {
        // The whole buffer is recorded at its end, with the volume of that moment. This must
        // precede FinishFront, which may turn silent on for the buffers behind this one.
        const size_t at = played.size();
        played.resize(at + usable);
        if (d.silent)
            std::fill_n(played.begin() + static_cast<ptrdiff_t>(at), usable, SilenceByte(d.format));
        else
            ApplyVolume(d.format, d.volume.load(), h->data, played.data() + at, usable);
        d.FinishFront();
    }
    return take;
}

} // namespace

WaveResult QueryTestDevice(const WaveFormat&) {
    std::lock_guard lock(testmutex);
    return failures.query;
}

WaveResult OpenTestDevice(const WaveFormat& format, WaveTarget* target, WaveDevice** device) {
    std::lock_guard lock(testmutex);
    if (failures.open != kWaveOk) return failures.open;
    if (current) return kWaveBadDevice; // one test device at a time, as one sound card
    auto* d = new (std::nothrow) TestDevice(format, target);
    if (!d) return kWaveNoMemory;
    current = d;
    *device = d;
    return kWaveOk;
}

void SetTestDeviceFailures(const TestDeviceFailures& f) {
    std::lock_guard lock(testmutex);
    failures = f;
    writes = 0;
}

TestDeviceState GetTestDeviceState() {
    std::lock_guard lock(testmutex);
    TestDeviceState s;
    if (!current) return s;
    std::lock_guard devlock(current->mutex);
    s.open = true;
    s.paused = current->paused;
    s.format = current->format;
    s.volume = current->volume.load();
    s.queue.assign(current->queue.begin(), current->queue.end());
    s.playedframes = current->playedframes;
    s.position = current->position;
    return s;
}

int32_t AdvanceTestDevice(uint64_t frames) {
    std::lock_guard lock(testmutex);
    if (!current) return 0;
    std::lock_guard devlock(current->mutex);
    int32_t finished = 0;
    // Frames left over carry on into the next buffer: advancing 250 over buffers of 100 finishes
    // two and leaves the third at 50.
    while (frames > 0 && !current->queue.empty() && !current->paused) {
        bool done = false;
        frames -= std::min(frames, PlayFront(*current, frames, done));
        finished += done ? 1 : 0;
        if (!done) break;
    }
    return finished;
}

int32_t FinishTestBuffer() {
    std::lock_guard lock(testmutex);
    if (!current) return 0;
    std::lock_guard devlock(current->mutex);
    if (current->queue.empty() || current->paused) return 0;
    bool done = false;
    PlayFront(*current, UINT64_MAX, done);
    return done ? 1 : 0;
}

std::vector<uint8_t> TakeTestDevicePlayed() {
    std::lock_guard lock(testmutex);
    std::vector<uint8_t> out;
    out.swap(played);
    return out;
}

void ResetTestDevice() {
    std::lock_guard lock(testmutex);
    failures = {};
    writes = 0;
    played.clear();
}
