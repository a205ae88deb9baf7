// The settings file at start-up: parsing a file of broken continuation lines (linear in the
// file's size), and the whole restore of the twelve settings from such a file.
#include "platform/registry/hive.h"
#include "platform/registry/hive_file.h"
#include "ui/settings/dialog_settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// n lines that each start a hex value, end in a backslash and never parse: the worst case.
std::string BrokenFile(std::int64_t n) {
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemark\\Ovix]\n";
    for (std::int64_t i = 0; i < n; ++i)
        text += "\"x\"=hex:zz,\\\n";
    return text + "\"volume\"=\"-100\"\n";
}

void ParseBrokenContinuations(benchmark::State& state) {
    const std::string text = BrokenFile(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(hive::ParseHive(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ParseBrokenContinuations)->RangeMultiplier(4)->Range(4000, 256000)->Complexity();

// A start's twelve restores on a file of 16,000 broken lines: the file is touched before each,
// so each reads and parses it afresh, as a new start would (the other eleven values are
// missing and written back once, in the first iteration).
void RestoreFromBrokenFile(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "ovixbench.XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    std::filesystem::create_directories(std::filesystem::path(folder) / "Brindlemark" / "Ovix");
    std::ofstream(std::filesystem::path(folder) / "Brindlemark" / "Ovix" / "registry.reg")
        << BrokenFile(16000);
    const std::filesystem::path file =
        std::filesystem::path(folder) / "Brindlemark" / "Ovix" / "registry.reg";
    const std::size_t readsbefore = hive::HiveFileReads();
    long stamp = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const timespec times[2] = {{stamp, 0}, {stamp, 0}}; // a time the cache has not seen
        ++stamp;
        utimensat(AT_FDCWD, file.c_str(), times, 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(RestoreDialogSettings());
    }
    state.counters["reads_per_start"] = static_cast<double>(hive::HiveFileReads() - readsbefore) /
                                        static_cast<double>(state.iterations());
    std::filesystem::remove_all(folder);
    unsetenv("XDG_CONFIG_HOME");
}
BENCHMARK(RestoreFromBrokenFile)->Unit(benchmark::kMillisecond);

} // namespace
