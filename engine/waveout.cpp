// The double-buffered output. Besides the flags the two threads share, one mutex guards the
// device's lifetime (open, the buffer-done step, close, volume), so a close on one thread
// never frees a device another is using. The engine shows no message box with it held; the
// wait hook may (the desktop's), so nothing that can run under such a box may take it.
#include "engine/waveout.h"

#include "engine/render_hq.h"
#include "engine/session.h"
#include "platform/msgbox/msgbox.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace {

enum class Mode { None, Live, Failed, Capture };

// How the first packet meets the device. Open: both silent buffers queued. Late: a silent
// buffer came back before the first packet was complete; silent fillers keep two buffers in
// flight until both are back and the packet is done. Running: the alternation runs.
enum Phase : int { kOpen, kLate, kRunning };

std::mutex devicemutex;
std::atomic<Mode> mode{Mode::None};
std::atomic<WaveOutputFailure> failure{WaveOutputFailure::None};
std::atomic<bool> failurereported{false};
std::atomic<int> phase{kOpen};
std::atomic<int> firstready{0}; // the first packet waits for the late restart
std::atomic<void (*)()> waithook{nullptr};

// Under devicemutex (the buffer-done step and the closes).
uint8_t* fillerdata = nullptr;
WaveHeader fillerheader[2];

// Whether the device still holds h. The buffer-done step goes by the headers, not by counting
// messages, so a message that is not the one it expects (a filler's, or one of an earlier
// song's device handled late) finds its buffer still queued and changes nothing.
bool Queued(const WaveHeader& h) {
    return (h.flags.load() & kWaveHeaderInQueue) != 0;
}

// The hand-off waits block, untimed, on one condition variable. Every change they wait for
// notifies it: those this file makes (a buffer requeued, the alternation begun, the device
// closed, a failure), every stop request (setting stopflag wakes it, engine/session) and every
// call of WakeWaitHook.
std::mutex handoffmutex;
std::condition_variable handoffchanged;
std::atomic<uint64_t> hookcalls{0}; // WakeWaitHook's calls so far

void WakeHandoff() {
    { std::lock_guard lock(handoffmutex); } // a waiter is either before its test or waiting
    handoffchanged.notify_all();
}

// Blocks until done() holds, testing it at each wake.
template <class Done> void WaitHandoff(Done done) {
    std::unique_lock lock(handoffmutex);
    handoffchanged.wait(lock, done);
}

bool Stopped() {
    return session.stopflag.load() != 0;
}

void ShowWarning(const char* text) {
    ShowMessageBox(text, nullptr, BoxIcon::Warning);
}

void ShowWriteFailure(WaveResult r) {
    char text[256];
    std::snprintf(text, sizeof text, "couldn't write the buffer %d!", static_cast<int>(r));
    ShowWarning(text);
}

void ShowPrepareFailure(WaveResult r) {
    char text[256];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(r));
    ShowWarning("couldn't prepare header");
    ShowMessageBox(text, nullptr, BoxIcon::None);
}

// Playback thread: frees the wave buffers (never while a renderer may still write them).
void FreeWaveBuffers() {
    for (auto& b : session.wavebuffer)
        delete[] b.exchange(nullptr);
    for (WaveHeader& h : session.waveheader) {
        h.data = nullptr;
        h.length = 0;
        h.flags = 0;
    }
}

// With devicemutex held: pause, reset (every queued buffer comes back), release the headers,
// close. The wave buffers stay until the playback thread frees them: a player stopped by
// the user may still be copying its frame into one.
void CloseLocked() {
    WaveDevice* d = session.device.exchange(nullptr);
    if (d) {
        (void)WaveOutPause(d); // results of a closing device change nothing for us
        (void)WaveOutReset(d);
        for (WaveHeader& h : session.waveheader)
            (void)WaveOutUnprepareHeader(d, &h);
        for (WaveHeader& h : fillerheader)
            (void)WaveOutUnprepareHeader(d, &h);
        (void)WaveOutClose(d);
    }
    delete[] fillerdata;
    fillerdata = nullptr;
    for (WaveHeader& h : fillerheader)
        h.data = nullptr, h.flags = 0;
    mode = Mode::None;
    WakeHandoff(); // WaitWaveOutputEnd waits for this
}

void ResetHandoff() {
    session.framesleft = session.maxpacket.load();
    session.startedflag = 0;
    session.orderflag = 1;
}

// The byte the silent start buffers and fillers are made of. Zero as always in the default
// mode; an hq song's 8-bit silence is the middle, 0x80, so a late first packet does not thump.
uint8_t SilentByte() {
    return HqActive() && session.SB16Bits.load() != 1 ? 0x80 : 0;
}

// With devicemutex held: queues silent fillers until two buffers are in flight, so the device
// never runs dry while the first packet is late.
WaveResult TopUpFillers(WaveDevice* d) {
    const uint32_t size = static_cast<uint32_t>(session.buffersize.load());
    int inflight = 0;
    for (const WaveHeader* h :
         {&session.waveheader[0], &session.waveheader[1], &fillerheader[0], &fillerheader[1]})
        inflight += Queued(*h) ? 1 : 0;
    for (WaveHeader& h : fillerheader) {
        if (inflight >= 2) break;
        if (Queued(h)) continue;
        if (!fillerdata) {
            fillerdata = new (std::nothrow) uint8_t[size]();
            if (!fillerdata) return kWaveNoMemory;
            std::memset(fillerdata, SilentByte(), size);
            for (WaveHeader& f : fillerheader) {
                f.data = fillerdata;
                f.length = size;
                if (const WaveResult r = WaveOutPrepareHeader(d, &f); r != kWaveOk) return r;
            }
        }
        if (const WaveResult r = WaveOutWrite(d, &h); r != kWaveOk) return r;
        ++inflight;
    }
    return kWaveOk;
}

// With devicemutex held: a message in phase Late. Once both our buffers are back and the
// first packet is complete, they are queued again, in order, behind the fillers: the state is
// then that of a song whose first packet came in time, and the renderer writes the second
// packet into a buffer that is not playing.
WaveResult EarlyBuffer(WaveDevice* d) {
    WaveHeader* ours[2] = {&session.waveheader[0], &session.waveheader[1]};
    if (firstready.load() && !Queued(*ours[0]) && !Queued(*ours[1])) {
        for (WaveHeader* h : ours)
            if (const WaveResult r = WaveOutWrite(d, h); r != kWaveOk) return r;
        phase = kRunning;
        session.startedflag = 1;
        WakeHandoff(); // the late first packet's renderer waits for this
        return kWaveOk;
    }
    return TopUpFillers(d);
}

// With devicemutex held: the write failed: end the song now (see waveout.h).
void FailWrite(WaveResult r, std::unique_lock<std::mutex>& lock) {
    failure = WaveOutputFailure::Write;
    failurereported = true;
    session.stopflag = 1;
    CloseLocked();
    ResetHandoff();
    lock.unlock();
    ShowWriteFailure(r);
}

// Playback thread: OpenWaveOutput failed; the song is ended (stopflag) and the buffer-done
// step learns of it through one message.
void FailOpen(WaveOutputFailure why) {
    failure = why;
    mode = Mode::Failed;
    session.stopflag = 1;
    WakeHandoff();
    if (WaveTarget* t = session.callbackwindow.load()) t->PostWaveDone(nullptr);
}

} // namespace

WaveFormat SessionWaveFormat() {
    const uint16_t channels = session.SBStereo.load() == 1 ? 2 : 1;
    const uint16_t bytes = session.SB16Bits.load() == 1 ? 2 : 1;
    WaveFormat f;
    f.wFormatTag = kWaveFormatPcm;
    f.nChannels = channels;
    f.nSamplesPerSec = static_cast<uint32_t>(session.SBRate.load());
    f.nAvgBytesPerSec = f.nSamplesPerSec * channels * bytes;
    f.nBlockAlign = static_cast<uint16_t>(channels * bytes);
    f.wBitsPerSample = static_cast<uint16_t>(8 * bytes);
    f.cbSize = 0;
    return f;
}

void OpenWaveOutput() {
    // A song loader that skipped the end handshake must not leak the last song's device.
    if (mode.load() != Mode::None || session.device.load()) WaitWaveOutputEnd();
    FreeWaveBuffers();

    if (session.maxpacket.load() < 1) session.maxpacket = 1; // a packet needs one frame
    const int32_t maxpacket = session.maxpacket.load();
    const int32_t channels = session.SBStereo.load() == 1 ? 2 : 1;
    const int32_t bytes = session.SB16Bits.load() == 1 ? 2 : 1;
    const int64_t size = int64_t{session.SBRate.load() / 50 + 1} * maxpacket * channels * bytes;
    session.buffersize = static_cast<int32_t>(size);

    failure = WaveOutputFailure::None;
    failurereported = false;
    phase = kOpen;
    firstready = 0;
    session.Bufferpointer = nullptr;
    session.lastleft = kNoSample;
    session.lastright = kNoSample;
    session.framesleft = maxpacket;
    session.startedflag = 0;
    session.stopflag = 0;
    session.playingflag = 1;
    session.firstbuffer = 1;
    session.orderflag = 1;
    session.readyflag = 0;

    if (session.framesink.load()) { // capture: the per-song state above, and no device
        mode = Mode::Capture;
        return;
    }

    // A failed allocation is reported as a device that cannot be opened: nothing plays.
    if (size > 0 && size <= INT32_MAX / 2)
        for (auto& b : session.wavebuffer)
            b = new (std::nothrow) uint8_t[static_cast<size_t>(2 * size)]();
    if (!session.wavebuffer[0].load() || !session.wavebuffer[1].load()) {
        ShowWarning("couldn't open wave device");
        return FailOpen(WaveOutputFailure::Open);
    }
    session.Bufferpointer = session.wavebuffer[0];
    if (const uint8_t silent = SilentByte(); silent != 0)
        for (auto& b : session.wavebuffer)
            std::memset(b.load(), silent, static_cast<size_t>(2 * size));

    const WaveFormat format = SessionWaveFormat();
    if (WaveOutQuery(format) != kWaveOk) {
        ShowWarning("your device doesn't support it");
        return FailOpen(WaveOutputFailure::Format);
    }

    std::unique_lock lock(devicemutex);
    WaveDevice* d = nullptr;
    if (WaveOutOpen(&d, format, session.callbackwindow.load()) != kWaveOk || !d) {
        lock.unlock();
        ShowWarning("couldn't open wave device");
        return FailOpen(WaveOutputFailure::Open);
    }
    session.device = d;
    mode = Mode::Live;
    (void)WaveOutReset(d); // nothing is queued yet; the result changes nothing
    for (int i = 0; i < 2; ++i) {
        WaveHeader& h = session.waveheader[i];
        h.data = session.wavebuffer[i];
        h.length = static_cast<uint32_t>(size);
        h.flags = 0;
        h.loops = 0;
        if (const WaveResult r = WaveOutPrepareHeader(d, &h); r != kWaveOk) {
            mode = Mode::Failed;
            lock.unlock();
            ShowPrepareFailure(r);
            return FailOpen(WaveOutputFailure::Prepare);
        }
        if (const WaveResult r = WaveOutWrite(d, &h); r != kWaveOk) {
            mode = Mode::Failed;
            lock.unlock();
            ShowWriteFailure(r);
            return FailOpen(WaveOutputFailure::Write);
        }
    }
}

bool BeginAlternation() {
    int expected = kOpen;
    if (mode.load() != Mode::Live || phase.compare_exchange_strong(expected, kRunning)) {
        session.startedflag = 1;
        return true;
    }
    firstready = 1;
    return false;
}

int32_t BufferDone() {
    std::unique_lock lock(devicemutex);
    // A failed open reports the song's end once, also when the song loader has already wound
    // the output down by the time its message is handled.
    if (failure.load() != WaveOutputFailure::None && !failurereported.exchange(true)) return 1;
    WaveDevice* d = session.device.load();
    if (mode.load() != Mode::Live || !d) return 0; // none open, closed, failed, capture

    int ph = phase.load();
    if (ph == kOpen) {
        // The first silent buffer is still queued: not its message, but a late one of another
        // device (or of a failed open) that reached this song.
        if (Queued(session.waveheader[0])) return 0;
        ph = phase.compare_exchange_strong(ph, kLate) ? kLate : phase.load();
    }
    if (ph == kLate) { // a silent buffer or a filler came back before the first packet
        if (const WaveResult r = EarlyBuffer(d); r != kWaveOk) {
            FailWrite(r, lock);
            return 1;
        }
        return 0;
    }

    // The buffer to queue is the one that has just finished; while the device still holds it,
    // this message was a filler's ahead of it (or a late one): nothing to do yet.
    WaveHeader& h = session.waveheader[session.orderflag.load() == 1 ? 0 : 1];
    if (Queued(h)) return 0;

    // The renderer wakes this wait as it hands a packet over; the wait hook (boxes to serve
    // meanwhile) runs as it begins and again at each WakeWaitHook.
    while (session.readyflag.load() == 0 && !Stopped()) {
        void (*hook)() = waithook.load();
        const uint64_t seen = hookcalls.load(); // before the hook: a later call wakes us
        if (hook) hook();
        WaitHandoff([&] {
            return session.readyflag.load() != 0 || Stopped() || (hook && hookcalls.load() != seen);
        });
    }
    if (const WaveResult r = WaveOutWrite(d, &h); r != kWaveOk) {
        FailWrite(r, lock);
        return 1;
    }
    if (session.stopflag.load() != 0) {
        CloseLocked();
        ResetHandoff();
        return 1;
    }
    session.orderflag = session.orderflag.load() == 1 ? 0 : 1;
    session.readyflag = 0;
    WakeHandoff(); // the renderer waits for the change of orderflag
    return 0;
}

void WaitForAlternation() {
    WakeHandoff(); // readyflag has just been set
    WaitHandoff([] { return session.startedflag.load() != 0 || Stopped(); });
}

void WaitForNextBuffer(int32_t order) {
    WakeHandoff(); // readyflag has just been set
    WaitHandoff([order] { return session.orderflag.load() != order || Stopped(); });
}

void WakeWaveOutputWaits() {
    WakeHandoff();
}

void SetWaitHook(void (*hook)()) {
    waithook = hook;
}

void WakeWaitHook() {
    hookcalls.fetch_add(1);
    WakeHandoff();
}

void CloseWaveOutput() {
    std::lock_guard lock(devicemutex);
    CloseLocked();
}

void WaitWaveOutputEnd() {
    using Clock = std::chrono::steady_clock;
    const WaveFormat f = SessionWaveFormat();
    const int64_t packetms =
        f.nAvgBytesPerSec ? int64_t{session.buffersize.load()} * 1000 / f.nAvgBytesPerSec : 0;
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(std::max<int64_t>(2000, 3 * packetms));
    {
        // The last packet handed over is the one playing (or queued in front); the buffer
        // behind it holds an older packet, or part of one: the device plays silence instead.
        std::lock_guard lock(devicemutex);
        WaveDevice* d = session.device.load();
        if (d && mode.load() == Mode::Live && phase.load() == kRunning)
            (void)WaveOutEndAfter(d, &session.waveheader[session.orderflag.load() == 1 ? 0 : 1]);
    }
    WakeHandoff(); // stopflag has been set
    for (;;) {
        std::unique_lock lock(devicemutex);
        const Mode m = mode.load();
        if (m != Mode::Live) { // closed by the buffer-done step, failed, capture or none
            if (m != Mode::None) CloseLocked();
            break;
        }
        // Not started: no message will close it. Started: the next message will, unless
        // the device has gone silent.
        if (phase.load() != kRunning || Clock::now() >= deadline) {
            CloseLocked();
            break;
        }
        lock.unlock();
        std::unique_lock wait(handoffmutex);
        if (mode.load() == Mode::Live) handoffchanged.wait_until(wait, deadline);
    }
    ResetHandoff();
    session.readyflag = 0;
    FreeWaveBuffers();
}

WaveOutputFailure LastWaveOutputFailure() {
    return failure.load();
}

WaveResult SetWaveOutputVolume(uint32_t volume) {
    std::lock_guard lock(devicemutex);
    return WaveOutSetVolume(session.device.load(), volume);
}
