#include "platform/audio/player_device.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

PlayerDevice::PlayerDevice(const WaveFormat& f, WaveTarget* t, std::unique_ptr<PcmOutput> output)
    : WaveDevice(f, t), output_(std::move(output)) {
    if (output_->Declicks()) declick_ = std::make_unique<Declicker>(f);
}

bool PlayerDevice::Start() {
    try {
        thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void PlayerDevice::Shutdown() {
    {
        std::lock_guard lock(mutex);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PlayerDevice::Loop() {
    using Clock = std::chrono::steady_clock;
    const uint32_t align = format.nBlockAlign;
    const uint32_t rate = format.nSamplesPerSec;
    const size_t piecebytes = static_cast<size_t>(output_->PieceFrames()) * align;
    const size_t leastbytes =
        std::min(piecebytes, static_cast<size_t>(output_->LeastPieceFrames()) * align);
    std::vector<uint8_t> piece(output_->ReadsData() ? piecebytes : 0);
    std::unique_lock lock(mutex);
    uint64_t seen = generation;
    bool clockrunning = false;
    Clock::time_point start;
    uint64_t clockframes = 0;
    bool ended = false; // the last piece played was the song's last, or silence after it
    while (!quit_) {
        if (seen != generation) {
            seen = generation;
            lock.unlock();
            output_->Drop(ended);
            lock.lock();
            ended = false;
            if (declick_) declick_->Rearm();
            clockrunning = false;
            continue;
        }
        if (queue.empty() || paused) {
            clockrunning = false; // an idle device starts its clock anew
            wake_.wait(lock);
            continue;
        }
        WaveHeader* h = queue.front();
        // Acquire: the renderer's writes to this buffer are published through its flags.
        (void)h->flags.load(std::memory_order_acquire);
        const uint32_t usable = h->length - h->length % align; // whole sample frames only
        if (position >= usable) {
            FinishFront();
            continue;
        }
        // The song's end is marked (WaveOutEndAfter) once its last packet is queued or playing:
        // read in two pieces at least, a short buffer's end is read after that, with its fade.
        size_t span = piecebytes;
        if (declick_)
            span = std::min(span, std::max<size_t>(leastbytes, usable / 2 / align * align));
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(span, usable - position));
        const uint64_t mine = generation;
        if (!output_->Paces()) {
            // An output that takes data at once gets each piece at the end of its time: never
            // ahead of the clock, and read as late as a card would read it.
            if (!clockrunning) {
                clockrunning = true;
                start = Clock::now();
                clockframes = 0;
            }
            const uint64_t due = clockframes + n / align;
            // A reset or close ends the wait at once; the piece is then not played.
            wake_.wait_until(lock, start + std::chrono::microseconds(due * 1000000 / rate),
                             [&] { return quit_ || generation != mine; });
            if (quit_ || generation != mine) continue;
            clockframes = due;
        }
        // Read while it plays, piece by piece: the engine writes the song's first packet into
        // the first buffer while that buffer sounds (by design), so these bytes may change under
        // us. That can only alter the sound, never crash: the buffer lives until the device is
        // closed (the engine frees it after WaveOutClose has joined this thread). It is a data
        // race by the letter, hence the null device (which reads nothing) under TSan in CI.
        if (output_->ReadsData() && silent)
            std::fill_n(piece.begin(), n, SilenceByte(format));
        else if (declick_)
            declick_->Process(volume.load(), h->data + position, piece.data(), n / align,
                              h == endheader ? (usable - position) / align : Declicker::kNoEnd);
        else if (output_->ReadsData())
            ApplyVolume(format, volume.load(), h->data + position, piece.data(), n);
        ended = !output_->Paces() && (silent || (h == endheader && n == usable - position));
        lock.unlock();
        output_->Play(piece.data(), n / align);
        lock.lock();
        if (generation != mine || queue.empty() || queue.front() != h) continue;
        position += n;
        playedframes += n / align;
        if (position >= usable) FinishFront();
    }
    // A close right behind a reset can end the loop before it saw the reset: the output still
    // holds sound, which it cuts (fading it) before it is closed.
    if (seen != generation) {
        lock.unlock();
        output_->Drop(ended);
    }
}

namespace {

// The silent device: plays nothing, at the pace of the clock. It reads no data, so a piece can
// be a whole second: one wake per buffer (or per second) instead of one per 10 ms.
struct NullOutput final : PcmOutput {
    explicit NullOutput(uint32_t rate) : piece(std::max<uint32_t>(rate, 1)) {}
    bool Play(const uint8_t*, uint32_t) override { return true; }
    bool Paces() const override { return false; }
    bool ReadsData() const override { return false; }
    uint32_t PieceFrames() const override { return piece; }
    uint32_t piece; // 1 s
};

} // namespace

WaveResult OpenNullDevice(const WaveFormat& format, WaveTarget* target, WaveDevice** device) {
    auto* d = new (std::nothrow)
        PlayerDevice(format, target, std::make_unique<NullOutput>(format.nSamplesPerSec));
    if (!d) return kWaveNoMemory;
    if (!d->Start()) {
        delete d;
        return kWaveNoMemory; // no thread to play it: the device cannot be opened
    }
    *device = d;
    return kWaveOk;
}
