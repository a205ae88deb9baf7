/*
 * Builds the 44-byte PCM header and collects frames either in memory or in a stdio file. The file
 * sink starts with a header for 0 bytes, counts data as frames are written, then seeks back to put
 * in the real sizes. An error held in error_ makes it refuse further frames until Open resets it.
 */
#include "engine/capture.h"

#include <cstring>

namespace {

// Low byte first by shifts, so the host's byte order does not matter; v must already reach past at
// + 1.
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x & 0xFF);
    v[at + 1] = static_cast<uint8_t>((x >> 8) & 0xFF);
}

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    Put16(v, at, x & 0xFFFF);
    Put16(v, at + 2, x >> 16);
}

// The largest data chunk a RIFF file can describe (its sizes are 32-bit, pad included).
constexpr uint64_t kMaxData = 0xFFFFFFFFull - 36 - 1;

} // namespace

bool MemoryFrameSink::WriteFrame(const uint8_t* data, size_t count) {
    bytes.insert(bytes.end(), data, data + count);
    ++frames;
    return true;
}

std::vector<uint8_t> MakeWavHeader(uint32_t rate, uint16_t channels, uint16_t bits,
                                   uint32_t datasize) {
    std::vector<uint8_t> h(44, 0);
    const uint16_t align = static_cast<uint16_t>(channels * (bits / 8));
    std::memcpy(h.data(), "RIFF", 4);
    // 36 is the header without its first 8 bytes: 5 data bytes give 36 + 5 + 1 = 42 here, but 5 in
    // the data size.
    Put32(h, 4, 36 + datasize + (datasize & 1)); // the pad byte counts in RIFF's size
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    Put32(h, 16, 16);
    Put16(h, 20, 1); // PCM
    Put16(h, 22, channels);
    Put32(h, 24, rate);
    Put32(h, 28, rate * align);
    Put16(h, 32, align);
    Put16(h, 34, bits);
    std::memcpy(h.data() + 36, "data", 4);
    Put32(h, 40, datasize);
    return h;
}

WavFileSink::~WavFileSink() {
    (void)Close();
}

WavResult WavFileSink::Open(const std::string& path, uint32_t rate, uint16_t channels,
                            uint16_t bits) {
    (void)Close();
    rate_ = rate;
    channels_ = channels;
    bits_ = bits;
    datasize_ = 0;
    error_ = WavResult::Ok;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return WavResult::OpenFailed;
    const std::vector<uint8_t> h = MakeWavHeader(rate_, channels_, bits_, 0);
    if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) error_ = WavResult::WriteFailed;
    return error_;
}

// The file's header changes only at the next Finalise or Close.
void WavFileSink::SetFormat(uint32_t rate, uint16_t channels, uint16_t bits) {
    rate_ = rate;
    channels_ = channels;
    bits_ = bits;
}

bool WavFileSink::WriteFrame(const uint8_t* bytes, size_t count) {
    if (!file_) {
        if (error_ == WavResult::Ok) error_ = WavResult::NotOpen;
        return false;
    }
    if (error_ != WavResult::Ok) return false;
    // Keeps the 32-bit size fields from wrapping; a frame that would pass the limit is refused
    // whole.
    if (datasize_ + count > kMaxData) {
        error_ = WavResult::TooLarge; // the file keeps what fits; the header stays true
        return false;
    }
    if (std::fwrite(bytes, 1, count, file_) != count) {
        error_ = WavResult::WriteFailed;
        return false;
    }
    datasize_ += count;
    return true;
}

WavResult WavFileSink::Finalise() {
    if (!file_) return WavResult::NotOpen;
    const std::vector<uint8_t> h =
        MakeWavHeader(rate_, channels_, bits_, static_cast<uint32_t>(datasize_));
    // The end is kept so that later frames, or Close's pad byte, follow the data and not the
    // header.
    long end = std::ftell(file_);
    if (end < 0 || std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(h.data(), 1, h.size(), file_) != h.size() ||
        std::fseek(file_, end, SEEK_SET) != 0 || std::fflush(file_) != 0) {
        if (error_ == WavResult::Ok) error_ = WavResult::WriteFailed;
        return WavResult::WriteFailed;
    }
    // Can still be an earlier TooLarge, although the header was rewritten.
    return error_;
}

WavResult WavFileSink::Close() {
    if (!file_) return WavResult::NotOpen;
    WavResult r = Finalise();
    if (datasize_ & 1) { // RIFF's pad byte after an odd-length chunk
        const uint8_t pad = 0;
        if (std::fwrite(&pad, 1, 1, file_) != 1 && r == WavResult::Ok) r = WavResult::WriteFailed;
    }
    // fclose flushes what is still buffered, so it can fail too.
    if (std::fclose(file_) != 0 && r == WavResult::Ok) r = WavResult::WriteFailed;
    file_ = nullptr;
    return r;
}
