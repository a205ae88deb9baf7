#include "cli/wav_writer.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The largest data chunk a RIFF file can describe (its sizes are 32-bit, pad included).
constexpr uint64_t kMaxData = 0xFFFFFFFFull - 36 - 1;

// Writes all of bytes; the errno of a failed write, else 0.
int WriteAll(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue; // a signal the run handles: go on
        if (n <= 0) return n < 0 ? errno : EIO;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}

} // namespace

WavWriter::WavWriter(int fd, bool seekable, uint32_t rate, uint16_t channels, uint16_t bits,
                     std::function<void()> onfail)
    : fd_(fd), seekable_(seekable), rate_(rate), channels_(channels), bits_(bits),
      onfail_(std::move(onfail)) {}

void WavWriter::Fail(WriteStatus status, int err) {
    if (failed_.exchange(true)) return;
    errno_ = err;
    status_ = status;
    if (onfail_) onfail_();
}

bool WavWriter::Start() {
    std::vector<uint8_t> h = MakeWavHeader(rate_, channels_, bits_, 0);
    if (!seekable_) {
        // Sizes unknown: the reader takes data to the end of the stream.
        std::memset(h.data() + 4, 0xFF, 4);
        std::memset(h.data() + 40, 0xFF, 4);
    }
    if (const int err = WriteAll(fd_, h.data(), h.size()); err != 0) {
        Fail(WriteStatus::WriteFailed, err);
        return false;
    }
    data_ = std::make_unique<BackgroundWriter>(
        fd_, [this](int err) { Fail(WriteStatus::WriteFailed, err); });
    return true;
}

bool WavWriter::WriteFrame(const uint8_t* bytes, size_t count) {
    if (status_.load() != WriteStatus::Ok) return false;
    if (datasize_ + count > kMaxData) {
        Fail(WriteStatus::TooLarge, EFBIG); // the file keeps what fits; the header stays true
        return false;
    }
    if (!data_->Append(bytes, count)) return false;
    datasize_ += count;
    return true;
}

WriteStatus WavWriter::Finish() {
    if (!data_) return status_.load(); // Start failed
    static const uint8_t kPad = 0;
    if ((datasize_ & 1) != 0) (void)data_->Append(&kPad, 1); // RIFF's pad byte after odd data
    (void)data_->Drain();                                    // a failure has reached Fail already
    if (status_.load() == WriteStatus::WriteFailed) return WriteStatus::WriteFailed;
    if (seekable_) {
        const std::vector<uint8_t> h =
            MakeWavHeader(rate_, channels_, bits_, static_cast<uint32_t>(datasize_));
        if (pwrite(fd_, h.data(), h.size(), 0) != static_cast<ssize_t>(h.size())) {
            Fail(WriteStatus::WriteFailed, errno);
            return status_.load();
        }
    }
    return status_.load();
}

std::string WavWriter::ErrorText() const {
    switch (status_.load()) {
    case WriteStatus::Ok:
        return "ok";
    case WriteStatus::TooLarge:
        return "too large for a WAV file";
    case WriteStatus::WriteFailed:
        break;
    }
    return std::string("write failed (") + std::strerror(errno_.load()) + ")";
}
