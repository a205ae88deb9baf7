/*
 * Sets up the destination of a captured render and finishes it. Open refuses bad requests before
 * it touches the target, then takes a descriptor from standard output or from file_ and puts a WAV
 * or libsndfile writer on top of it. Close must follow a successful Open: it first finishes the
 * writer, and only then discards or commits the file, so the target changes after the last bytes
 * are out. Both report problems on stderr and return the program's exit code.
 */
#include "cli/capture_output.h"

#include "cli/player.h"
#include "cli/same_file.h"
#include "cli/sndfile_writer.h"
#include "cli/terminal_text.h"
#include "cli/wav_writer.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Standard output can take the true sizes at the end: a regular file written from its start,
// not in append mode (where pwrite would append). A pipe gets the streaming header.
bool StdoutRewritable() {
    struct stat st {};
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    // The offset must be 0 because a header rewritten at the start of the file would otherwise
    // land on what was there before this output.
    return fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && flags != -1 &&
           (flags & O_APPEND) == 0 && lseek(STDOUT_FILENO, 0, SEEK_CUR) == 0;
}

} // namespace

int CaptureOutput::Open(const PlayOptions& options, const std::vector<std::string>& files) {
    path_ = options.wavpath;
    const std::string shown = TerminalText(path_);
    const bool tostdout = path_ == "-";
    // Standard output has no extension to choose a format by, so it is WAV; the song and format
    // checks below are for named files.
    const OutputKind kind = tostdout ? OutputKind::Wav : OutputKindOf(path_);
    const auto rate = static_cast<uint32_t>(options.rate);
    if (!tostdout) {
        const std::string song = SongAtOutput(path_, files);
        if (!song.empty()) {
            std::fprintf(stderr, "ovix-play: --wav %s would overwrite a song it is to play (%s)\n",
                         shown.c_str(), TerminalText(song).c_str());
            return kExitUsage;
        }
        // Checked before the file is opened, so an unsupported format or rate leaves an existing
        // target untouched.
        const std::string problem = OutputFormatProblem(kind, rate);
        if (!problem.empty()) {
            std::fprintf(stderr, "ovix-play: %s: %s\n", shown.c_str(), problem.c_str());
            return kExitUsage;
        }
    }
    int fd = STDOUT_FILENO;
    bool seekable = StdoutRewritable();
    if (!tostdout) {
        std::string error;
        if (!file_.Open(path_, error)) {
            std::fprintf(stderr, "ovix-play: %s: cannot create the file (%s)\n", shown.c_str(),
                         error.c_str());
            return kExitFailed;
        }
        // From here the writer works on the file's descriptor, while file_ keeps charge of
        // committing or discarding it.
        fd = file_.Fd();
        seekable = file_.Seekable();
    }
    const OutputFormat& format = kOutputFormats[options.format];
    const uint16_t channels = format.stereo != 0 ? 2 : 1;
    const uint16_t bits = format.bits16 != 0 ? 16 : 8;
    // Only the WAV writer is told whether it can go back and fill in the sizes.
    if (kind == OutputKind::Wav)
        writer_ = std::make_unique<WavWriter>(fd, seekable, rate, channels, bits, onfail_);
    else
        writer_ = std::make_unique<SndfileWriter>(fd, kind, rate, channels, bits, onfail_);
    if (!writer_->Start()) {
        std::fprintf(stderr, "ovix-play: %s: %s\n", shown.c_str(), writer_->ErrorText().c_str());
        return kExitFailed;
    }
    return kExitOk;
}

int CaptureOutput::Close(uint64_t frames, bool quiet) {
    const std::string shown = TerminalText(path_);
    const bool tostdout = path_ == "-";
    // A failed write leaves the target as it was; a stop or the end keeps a whole file.
    const WriteStatus written = writer_->Finish();
    // Of the results other than Ok, only this one throws the output away. The others go on to the
    // commit, so what was written is kept, and are reported as a failure afterwards.
    if (written == WriteStatus::WriteFailed) {
        file_.Discard();
        std::fprintf(stderr, "ovix-play: %s: %s%s\n", shown.c_str(), writer_->ErrorText().c_str(),
                     tostdout ? "" : "; the file is left as it was");
        return kExitFailed;
    }
    std::string error;
    // Standard output was not opened through file_, so there is nothing to commit for it.
    if (!tostdout && !file_.Commit(error)) {
        std::fprintf(stderr, "ovix-play: %s: cannot write the file (%s)\n", shown.c_str(),
                     error.c_str());
        return kExitFailed;
    }
    if (written != WriteStatus::Ok) {
        std::fprintf(stderr, "ovix-play: %s: %s; it holds what fits\n", shown.c_str(),
                     writer_->ErrorText().c_str());
        return kExitFailed;
    }
    if (!quiet) {
        // At 50 frames a second, 3250 frames are 65 s and print as 1:05; a started second is
        // dropped.
        const uint64_t seconds = frames / 50;
        std::fprintf(stderr, "ovix-play: wrote %s (%llu:%02llu)\n", shown.c_str(),
                     static_cast<unsigned long long>(seconds / 60),
                     static_cast<unsigned long long>(seconds % 60));
    }
    return kExitOk;
}
