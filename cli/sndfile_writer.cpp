/*
 * Turns blocks of PCM bytes into a sound file through libsndfile's function table, writing to a
 * descriptor the caller owns. Start loads the library and checks the format without touching the
 * descriptor; the first WriteFrame, or Finish when no frame came, opens the file and sets its
 * tags. Finish then flushes and closes it and is the last call. Failures go through Fail, after
 * which WriteFrame and Finish only report them. The free functions pick the kind from a path's
 * extension and check its rate.
 */
#include "cli/sndfile_writer.h"

#include "cli/json.h"
#include "players/song.h"
#include "players/songfile.h"

#include "cli/sndfile_library.h"

#include <sndfile.h>

namespace {

const struct {
    const char* extension;
    OutputKind kind;
} kKinds[] = {
    {"wav", OutputKind::Wav},
    {"flac", OutputKind::Flac},
    {"ogg", OutputKind::Ogg},
    {"opus", OutputKind::Opus},
};

constexpr uint32_t kOpusRates[] = {8000, 12000, 16000, 24000, 48000};

int SfFormat(OutputKind kind, uint16_t bits) {
    switch (kind) {
    case OutputKind::Flac:
        return SF_FORMAT_FLAC | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_S8);
    case OutputKind::Ogg:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case OutputKind::Opus:
        return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case OutputKind::Wav:
        break;
    }
    return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

SNDFILE* Sf(void* file) {
    return static_cast<SNDFILE*>(file);
}

} // namespace

OutputKind OutputKindOf(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot inside a folder name is no extension: in "a.flac/take" the dot is at 1 and the slash
    // at 6, so the result is Wav.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return OutputKind::Wav;
    const std::string ext = LowerAscii(path.substr(dot + 1));
    for (const auto& k : kKinds)
        if (ext == k.extension) return k.kind;
    return OutputKind::Wav;
}

const char* OutputExtension(OutputKind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind) return k.extension;
    return "wav";
}

std::string OutputFormatProblem(OutputKind kind, uint32_t rate) {
    if (kind != OutputKind::Opus) return {};
    for (uint32_t r : kOpusRates)
        if (r == rate) return {};
    return "Opus takes 8000, 12000, 16000, 24000 or 48000 Hz: add --rate 48000";
}

SndfileWriter::SndfileWriter(int fd, OutputKind kind, uint32_t rate, uint16_t channels,
                             uint16_t bits, std::function<void()> onfail)
    : fd_(fd), kind_(kind), rate_(rate), channels_(channels), bits_(bits),
      onfail_(std::move(onfail)) {}

// Closes a file that Finish did not: one abandoned early or stopped by a failure. The close may
// still write, so fd_ has to be open at this point.
SndfileWriter::~SndfileWriter() {
    if (file_ != nullptr) sf_->close(Sf(file_));
}

// Keeps the first failure only. The text goes in before the atomic status, so a thread that sees
// the status change can read a finished error_.
void SndfileWriter::Fail(std::string text) {
    if (status_.load() != WriteStatus::Ok) return;
    error_ = std::move(text);
    status_ = WriteStatus::WriteFailed;
    if (onfail_) onfail_();
}

bool SndfileWriter::Start() {
    const std::string problem = OutputFormatProblem(kind_, rate_);
    if (!problem.empty()) {
        Fail(problem);
        return false;
    }
    if (!Load()) return false;
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate_);
    info.channels = channels_;
    info.format = SfFormat(kind_, bits_);
    if (sf_->format_check(&info) == 0) {
        Fail("this build of libsndfile cannot write that format");
        return false;
    }
    return true;
}

bool SndfileWriter::Load() {
    if (sf_ != nullptr) return true;
    std::string why;
    sf_ = LoadSndfile(&why);
    if (sf_ == nullptr) Fail("cannot load libsndfile (" + why + ")");
    return sf_ != nullptr;
}

bool SndfileWriter::Begin() {
    if (!Load()) return false;
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate_);
    info.channels = channels_;
    info.format = SfFormat(kind_, bits_);
    // SF_FALSE keeps sf_close from closing fd_, which belongs to the caller.
    SNDFILE* sf = sf_->open_fd(fd_, SFM_WRITE, &info, SF_FALSE);
    if (sf == nullptr) {
        Fail(std::string("cannot begin the file (") + sf_->strerror(nullptr) + ")");
        return false;
    }
    file_ = sf;
    if (kind_ == OutputKind::Flac) {
        double level = 1.0; // the top of libsndfile's 0-1 scale: FLAC's level 8
        sf_->command(sf, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    }
    // Tags from the first song: Vorbis comments want UTF-8, so 8-bit texts pass as Latin-1.
    const struct {
        int id;
        std::string text;
    } kTags[] = {
        {SF_STR_TITLE, songinfo.title.Get()},
        {SF_STR_ARTIST, songinfo.author.Get()},
        {SF_STR_ALBUM, songinfo.from.Get()},
        {SF_STR_DATE, songinfo.year.load() != 0 ? std::to_string(songinfo.year.load()) : ""},
        {SF_STR_COMMENT, songinfo.comments.Get()},
    };
    // Tags are set before the first samples because these formats store them ahead of the audio.
    // An empty text, such as that of year 0, adds no tag.
    for (const auto& tag : kTags)
        if (!tag.text.empty()) sf_->set_string(sf, tag.id, Utf8Text(tag.text).c_str());
    return true;
}

bool SndfileWriter::WriteFrame(const uint8_t* bytes, size_t count) {
    if (status_.load() != WriteStatus::Ok) return false;
    if (file_ == nullptr && !Begin()) return false;
    const size_t width = bits_ == 16 ? 2 : 1;
    const size_t n = count / width;
    samples_.resize(n);
    // Two bytes are joined low byte first, whatever the host's order: 0x34 0x12 gives 0x1234. One
    // byte is centred and widened: 0 gives -32768, 128 gives 0 and 255 gives 32512.
    for (size_t i = 0; i < n; ++i) {
        // 8-bit WAV samples are unsigned; libsndfile takes signed 16-bit and scales back
        // exactly for 8-bit FLAC.
        samples_[i] = width == 2 ? static_cast<short>(bytes[2 * i] | bytes[2 * i + 1] << 8)
                                 : static_cast<short>((bytes[i] - 128) * 256);
    }
    // A frame is one sample per channel: 4096 bytes of 16-bit stereo are 2048 samples and 1024
    // frames.
    const sf_count_t frames = static_cast<sf_count_t>(n / channels_);
    if (sf_->writef_short(Sf(file_), samples_.data(), frames) != frames) {
        Fail(std::string("write failed (") + sf_->strerror(Sf(file_)) + ")");
        return false;
    }
    return true;
}

WriteStatus SndfileWriter::Finish() {
    if (status_.load() != WriteStatus::Ok) return status_.load();
    if (file_ == nullptr && !Begin()) return status_.load(); // no frame at all: an empty file
    sf_->write_sync(Sf(file_));
    // write_sync returns nothing, so its failure shows only in the handle's error state, which has
    // to be read before close frees the handle.
    const int err = sf_->error(Sf(file_));
    if (err != SF_ERR_NO_ERROR) Fail(std::string("write failed (") + sf_->error_number(err) + ")");
    if (sf_->close(Sf(file_)) != 0 && status_.load() == WriteStatus::Ok)
        Fail("write failed (closing the file)");
    // Without this the destructor would close the handle a second time.
    file_ = nullptr;
    return status_.load();
}

std::string SndfileWriter::ErrorText() const {
    return status_.load() == WriteStatus::Ok ? "ok" : error_;
}
