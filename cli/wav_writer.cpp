#include "cli/wav_writer.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The largest data chunk a RIFF file can describe (its sizes are 32-bit, pad included).
constexpr uint64_t kMaxData = 0xFFFFFFFFull - 36 - 1;
constexpr size_t kBufferBytes = 1u << 16;

} // namespace

WavWriter::WavWriter(int fd, bool seekable, uint32_t rate, uint16_t channels, uint16_t bits,
                     std::function<void()> onfail)
    : fd_(fd), seekable_(seekable), rate_(rate), channels_(channels), bits_(bits),
      onfail_(std::move(onfail)) {
    buffer_.reserve(kBufferBytes);
}

void WavWriter::Fail(WriteStatus status, int err) {
    if (status_.load() != WriteStatus::Ok) return;
    errno_ = err;
    status_ = status;
    if (onfail_) onfail_();
}

bool WavWriter::WriteAll(const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = write(fd_, bytes, count);
        if (n < 0 && errno == EINTR) continue; // a signal the run handles: go on
        if (n <= 0) {
            Fail(WriteStatus::WriteFailed, n < 0 ? errno : EIO);
            return false;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool WavWriter::Flush() {
    const bool ok = WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool WavWriter::Start() {
    std::vector<uint8_t> h = MakeWavHeader(rate_, channels_, bits_, 0);
    if (!seekable_) {
        // Sizes unknown: the reader takes data to the end of the stream.
        std::memset(h.data() + 4, 0xFF, 4);
        std::memset(h.data() + 40, 0xFF, 4);
    }
    buffer_.assign(h.begin(), h.end());
    return Flush();
}

bool WavWriter::WriteFrame(const uint8_t* bytes, size_t count) {
    if (status_.load() != WriteStatus::Ok) return false;
    if (datasize_ + count > kMaxData) {
        Fail(WriteStatus::TooLarge, EFBIG); // the file keeps what fits; the header stays true
        return false;
    }
    if (buffer_.size() + count > kBufferBytes && !Flush()) return false;
    buffer_.insert(buffer_.end(), bytes, bytes + count);
    datasize_ += count;
    return true;
}

WriteStatus WavWriter::Finish() {
    const WriteStatus before = status_.load();
    if (before == WriteStatus::WriteFailed) return before;
    if ((datasize_ & 1) != 0) buffer_.push_back(0); // RIFF's pad byte after an odd chunk
    if (!Flush()) return status_.load();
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
