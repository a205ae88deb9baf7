// Fuzz target: the playlist reader, then the list played when it names only plain names
// (no '/'): each is looked up in a private folder, so the run stays inside it.
#include "engine/capture.h"
#include "engine/session.h"
#include "platform/msgbox/msgbox.h"
#include "players/playlist.h"
#include "players/song.h"
#include "players/songframe.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {
class NullSink final : public FrameSink {
  public:
    bool WriteFrame(const uint8_t*, size_t) override { return true; }
};
NullSink nullsink;

std::filesystem::path folder;

void Put(const std::string& name, const std::string& bytes) {
    if (std::FILE* f = std::fopen((folder / name).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// A private working folder with two tiny songs and a nested list.
bool Prepare() {
    // No chdir: libFuzzer reads its corpus folder by relative name after the first run.
    folder =
        std::filesystem::temp_directory_path() / ("ovix_playlist_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    Put("a.psg", std::string("PSG\x1a\0\0\0\0\0\0\0\0\0\0\0\0\xff\x08\x0f\xfe\x01\xff", 22));
    Put("b.azx", std::string("ZXAudio!\x01\0\0\x10\x01T\0\0\x15\0\0\0\0\x08\x0f\xff", 23));
    Put("c.pl", (folder / "a.psg").string() + "\n");
    SetBoxPresenter([](const MessageBoxRequest&) {});
    session.SBRate = 8000; // the smallest output: the list is under test, not the chip
    session.SBStereo = 0;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = PlaylistLines(text);
    size_t total = 0;
    for (const std::string& line : lines) {
        if (line.find('\n') != std::string::npos || line.find('\0') != std::string::npos)
            std::abort();
        total += line.size();
        if (line.find('/') != std::string::npos) return 0;
    }
    if (total > size || lines.size() > 64) return 0;
    // The same lines, each under the folder, with both line ends.
    std::string list;
    for (size_t i = 0; i < lines.size(); ++i)
        list += (folder / lines[i]).string() + (i % 2 ? "\r\n" : "\n");
    Put("list.pl", list);
    session.framesink = &nullsink;
    session.stopflag = 0;
    session.speedfactor = 1.0;
    songframehooks.limit = 200;
    songframehooks.count = 0;
    PlayPlaylist((folder / "list.pl").string());
    if (playlistflag != 0) std::abort();
    session.framesink = nullptr;
    session.stopflag = 0;
    return 0;
}
