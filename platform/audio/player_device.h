// A device with a player thread: it takes the front buffer piece by piece, reading each
// piece from the buffer's memory only when it is its turn to sound, and hands it to an
// output. An output that does not keep time itself is paced by the clock.
#pragma once

#include "platform/audio/declick.h"
#include "platform/audio/device_internal.h"

#include <condition_variable>
#include <memory>
#include <string>
#include <thread>

struct PcmOutput {
    virtual ~PcmOutput() = default;
    // Plays frames sample frames (volume already applied). May block for about one piece.
    // false: the piece was lost (the clock keeps the pace all the same).
    virtual bool Play(const uint8_t* bytes, uint32_t frames) = 0;
    // Discards what the output holds, after a reset. ended: an output that does not pace was
    // last given the song's faded end, or silence after it: nothing sounds that needs a fade.
    virtual void Drop(bool ended) { (void)ended; }
    // Whether Play blocks in real time (a sound card) or returns at once (a file, null).
    virtual bool Paces() const = 0;
    // Whether Play needs the bytes; the silent device never reads the buffers.
    virtual bool ReadsData() const { return true; }
    // Sample frames per piece.
    virtual uint32_t PieceFrames() const = 0;
    // The least piece: a declicked buffer is read in pieces of half its length when that is
    // shorter than PieceFrames, but never shorter than this.
    virtual uint32_t LeastPieceFrames() const { return PieceFrames(); }
    // Whether the player fades the sound in and out and glides volume changes (a sound card).
    virtual bool Declicks() const { return false; }
    // See WaveDevice::PcmParams.
    virtual std::string Params() const { return {}; }
};

class PlayerDevice final : public WaveDevice {
  public:
    PlayerDevice(const WaveFormat& f, WaveTarget* t, std::unique_ptr<PcmOutput> output);
    // Starts the player thread; false when the system cannot start one (e.g. under a limit on
    // address space): the device is then unusable and is deleted by its opener.
    bool Start();
    void QueueChanged() override { wake_.notify_all(); }
    void Shutdown() override;
    std::string PcmParams() const override { return output_->Params(); }

  private:
    void Loop();
    std::unique_ptr<PcmOutput> output_;
    std::unique_ptr<Declicker> declick_; // player thread only; null when the output has none
    std::condition_variable wake_;
    bool quit_ = false; // under mutex
    std::thread thread_;
};
