// Decode throughput of lzh_unpack and of tarnok's expand mode (in memory), and encode
// throughput, on 1 MiB of register-major music data and of text. Bytes are unpacked bytes.
#include "lzh/lzh.h"
#include "tarnok/encoder.h"
#include "tarnok/tarnok.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Times four paths over the same two inputs: lzh_unpack alone, tarnok_run expanding,
// lzh_encode_buffer alone, and tarnok_run compressing. Each benchmark takes argument 0 for music
// or 1 for text and fetches the vector through Input, which keeps both for the whole run. The two
// decoding benchmarks first pack that input outside the timed loop, so they rely on
// lzh_encode_buffer for their stream. Rates count input.size() bytes per iteration in both
// directions, so packing and unpacking figures compare directly.
constexpr size_t kSize = 1 << 20;

// A synthetic tune: a four-bar chord loop with a melody, drum hits on noise and decaying
// volumes, 50 frames a second; its fourteen register planes one after the other.
std::vector<uint8_t> MusicData() {
    // Rounds up, so the planes hold at least kSize bytes: 74899 frames give 1048586, and the
    // resize drops the last ten, all from register 13's plane.
    const size_t frames = (kSize + 13) / 14;
    static const uint16_t periods[8] = {0x1AB, 0x17C, 0x153, 0x140, 0x11D, 0xFE, 0xE2, 0xD5};
    static const uint8_t tune[32] = {0, 2, 4, 2, 5, 4, 2, 0, 4, 5, 7, 5, 4, 2, 1, 2,
                                     0, 2, 4, 7, 6, 4, 2, 3, 1, 0, 2, 4, 5, 4, 2, 0};
    std::vector<uint8_t> planes(14 * frames);
    for (size_t f = 0; f < frames; ++f) {
        const size_t step = f / 8;
        // Each 32-step phrase is transposed by a pseudo-random amount, as songs vary.
        const uint32_t shift = (static_cast<uint32_t>(step / 32) * 2654435761u >> 29) % 4;
        // The product above wraps at 32 bits and its top three bits, modulo 4, give a shift of 0
        // to 3: phrases 0 to 3 get 0, 0, 1 and 2. Step 10 of phrase 3 then reads tune value 7, and
        // (7 + 2) % 8 picks entry 1, 0x17C.
        const uint16_t lead = periods[(tune[step % 32] + shift) % 8];
        const uint16_t bass = static_cast<uint16_t>(periods[(step / 8) % 4] * 4);
        // % and * bind equally from the left, so the offset runs 0, 2, 4 over three frames and the
        // chord tone changes every frame.
        const uint16_t arp = static_cast<uint16_t>(periods[(step + f % 3 * 2) % 8] / 2);
        const bool drum = step % 4 == 0 && f % 8 < 3;
        const uint8_t regs[14] = {static_cast<uint8_t>(lead),
                                  static_cast<uint8_t>(lead >> 8),
                                  static_cast<uint8_t>(arp),
                                  static_cast<uint8_t>(arp >> 8),
                                  static_cast<uint8_t>(bass),
                                  static_cast<uint8_t>(bass >> 8),
                                  static_cast<uint8_t>(drum ? 2 + f % 8 : 0),
                                  static_cast<uint8_t>(drum ? 0x30 : 0x38),
                                  static_cast<uint8_t>(15 - f % 8),
                                  static_cast<uint8_t>(12 - f % 8 / 2),
                                  static_cast<uint8_t>(drum ? 16 : 10),
                                  0x40,
                                  0,
                                  static_cast<uint8_t>(drum && f % 8 == 0 ? 9 : 255)};
        for (size_t r = 0; r < 14; ++r)
            planes[r * frames + f] = regs[r];
    }
    planes.resize(kSize);
    return planes;
}

std::vector<uint8_t> TextData() {
    static const char* words[] = {"the ",    "chip ",     "plays ",    "a ",         "tune ",
                                  "with ",   "three ",    "tones, ",   "noise ",     "and ",
                                  "one ",    "envelope ", "while ",    "each ",      "frame ",
                                  "brings ", "fourteen ", "register ", "values.\r\n"};
    std::vector<uint8_t> text;
    uint32_t x = 7;
    while (text.size() < kSize) {
        x = x * 1103515245u + 12345u;
        const char* w = words[(x >> 16) % 19];
        text.insert(text.end(), w, w + std::strlen(w));
    }
    text.resize(kSize);
    return text;
}

const std::vector<uint8_t>& Input(int which) {
    // Both vectors are built on the first call, whichever is asked for, so that call must stay
    // outside a timed loop. The returned reference stays valid until the program ends.
    static const std::vector<uint8_t> music = MusicData();
    static const std::vector<uint8_t> text = TextData();
    return which == 0 ? music : text;
}

const char* Name(int which) {
    return which == 0 ? "music" : "text";
}

void BM_LzhUnpack(benchmark::State& state) {
    const auto& input = Input(static_cast<int>(state.range(0)));
    const std::vector<uint8_t> packed = lzh_encode_buffer(input.data(), input.size());
    std::vector<uint8_t> out(input.size());
    for (auto _ : state) {
        // The unpacked size is passed in from out.size(), so out has to be sized before the call.
        lzh_unpack(packed.data(), static_cast<uint32_t>(packed.size()),
                   static_cast<uint32_t>(out.size()), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // The comparison stays after the loop so that it costs no measured time; out is reused, so it
    // sees the last pass's bytes.
    if (out != input) state.SkipWithError("round trip differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    state.SetLabel(Name(static_cast<int>(state.range(0))));
    state.counters["ratio"] =
        static_cast<double>(packed.size()) / static_cast<double>(input.size());
}
BENCHMARK(BM_LzhUnpack)->Arg(0)->Arg(1);

void BM_TarnokExpand(benchmark::State& state) {
    const auto& input = Input(static_cast<int>(state.range(0)));
    const std::vector<uint8_t> stream = lzh_encode_buffer(input.data(), input.size());
    // The file layout is the unpacked size in four bytes, lowest first, then the bare stream: for
    // 0x100000 the prefix is 00 00 10 00.
    std::vector<uint8_t> file(4 + stream.size());
    for (int i = 0; i < 4; ++i)
        file[i] = static_cast<uint8_t>(input.size() >> (8 * i));
    std::memcpy(file.data() + 4, stream.data(), stream.size());
    for (auto _ : state) {
        MemoryFile in(file);
        MemoryFile out;
        // Room for the whole result is set aside in one step, so the vector need not grow while
        // the output is written.
        out.bytes.reserve(input.size());
        tarnok_run(TarnokMode::expand, in, out, stderr);
        benchmark::DoNotOptimize(out.bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    state.SetLabel(Name(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_TarnokExpand)->Arg(0)->Arg(1);

void BM_LzhEncode(benchmark::State& state) {
    const auto& input = Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto packed = lzh_encode_buffer(input.data(), input.size());
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    state.SetLabel(Name(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LzhEncode)->Arg(0)->Arg(1);

// tarnok's compress mode as the program runs it, on files in memory: size field, encoder,
// output buffer.
void BM_TarnokCompress(benchmark::State& state) {
    const auto& input = Input(static_cast<int>(state.range(0)));
    size_t packed = 0;
    for (auto _ : state) {
        MemoryFile in(input);
        MemoryFile out;
        tarnok_run(TarnokMode::compress, in, out, stderr);
        // Counts all that tarnok_run wrote, so this ratio covers the whole output file, while
        // BM_LzhUnpack's covers the bare stream.
        packed = out.bytes.size();
        benchmark::DoNotOptimize(out.bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    state.SetLabel(Name(static_cast<int>(state.range(0))));
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(input.size());
}
BENCHMARK(BM_TarnokCompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
