// Test helper: runs the tarnok program on files of a scratch folder and collects what it did.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

struct TarnokOutcome {
    int exit_code = -1;
    std::string out; // standard output
    std::string err; // standard error
};

// A folder of its own for one test, removed afterwards.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("tarnok_" + name + "_" + std::to_string(getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& file) const { return (path_ / file).string(); }

  private:
    std::filesystem::path path_;
};

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    const std::string text = ReadText(path);
    return {text.begin(), text.end()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Runs OVIX_BIN_DIR/tarnok with the arguments (each quoted), in scratch; prefix goes before
// the program (e.g. "timeout 10" or a prlimit call).
inline TarnokOutcome RunTarnok(const ScratchDir& scratch, const std::vector<std::string>& args,
                               const std::string& prefix = "") {
    std::string command = prefix + " '" + OVIX_BIN_DIR + "/tarnok'";
    for (const auto& a : args)
        command += " '" + a + "'";
    command += " >'" + scratch / "stdout" + "' 2>'" + scratch / "stderr" + "'";
    const int status = std::system(command.c_str());
    TarnokOutcome outcome;
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = ReadText(scratch / "stdout");
    outcome.err = ReadText(scratch / "stderr");
    return outcome;
}

// The compressed-file layout: 4-byte little-endian size, then the stream.
inline std::vector<uint8_t> WithSizeField(uint32_t size, const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> file(4 + stream.size());
    for (int i = 0; i < 4; ++i)
        file[i] = static_cast<uint8_t>(size >> (8 * i));
    std::copy(stream.begin(), stream.end(), file.begin() + 4);
    return file;
}
