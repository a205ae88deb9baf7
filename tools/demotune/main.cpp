// ovix-demotune OUTDIR: writes the bundled demo tune as OUTDIR/demo.psg, demo.azx and demo.vtx.
// Regenerate the committed files after a change to the score:
//   cmake --build build --target ovix-demotune && build/tools/ovix-demotune assets
#include "tools/demotune/formats.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Writes bytes to path; false (with a message) when any step fails.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "ovix-demotune: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "ovix-demotune: %s: write failed\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ovix-demotune OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<DemoFrame> frames = ComposeDemoTune();
    const std::vector<uint8_t> vtx = WriteVtx(frames, DemoInfo());
    if (vtx.empty()) {
        std::fprintf(stderr, "ovix-demotune: no memory for the LZH encoder\n");
        return 1;
    }
    const bool ok = WriteFile(dir + "/demo.psg", WritePsg(frames)) &&
                    WriteFile(dir + "/demo.azx", WriteAzx(frames, DemoInfo())) &&
                    WriteFile(dir + "/demo.vtx", vtx);
    return ok ? 0 : 1;
}
