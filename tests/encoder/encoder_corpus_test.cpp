// Real streams: the encoder reproduces, byte for byte, what the archiver's 8 KiB-window
// method wrote for the lh5 members, and the packed data of VTX files made the same way.
#include "encoder_test_util.h"
#include "lzh/lzh.h"
#include "parallel_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

struct Packed {
    std::vector<uint8_t> stream;
    uint32_t unpacked_size = 0;
};

// Level-0 archive: header size h at 0, packed size at 7, original size at 11, data at h + 2.
bool lh5_member(const std::vector<uint8_t>& d, Packed& out) {
    if (d.size() < 22 || std::string(d.begin() + 2, d.begin() + 7) != "-lh5-") return false;
    const size_t start = d[0] + 2u;
    const uint32_t packed = le32(d, 7);
    if (start + packed > d.size()) return false;
    out.stream.assign(d.begin() + start, d.begin() + start + packed);
    out.unpacked_size = le32(d, 11);
    return true;
}

// VTX: unpacked size at 12, five NUL-terminated texts from 16, then the stream.
bool vtx_data(const std::vector<uint8_t>& d, Packed& out) {
    if (d.size() < 16 || !((d[0] == 'a' && d[1] == 'y') || (d[0] == 'y' && d[1] == 'm')))
        return false;
    size_t p = 16;
    for (int texts = 0; texts < 5; ++p) {
        if (p >= d.size()) return false;
        if (d[p] == 0) ++texts;
    }
    out.stream.assign(d.begin() + p, d.end());
    out.unpacked_size = le32(d, 12);
    return true;
}

std::vector<uint8_t> unpack(const Packed& p) {
    std::vector<uint8_t> data(p.unpacked_size);
    EXPECT_EQ(lzh_unpack(p.stream.data(), static_cast<uint32_t>(p.stream.size()), p.unpacked_size,
                         data.data()),
              LZH_UNPACK_OK);
    return data;
}

std::vector<fs::path> corpus_files(const char* folder) {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(OVIX_CORPUS_DIR) / folder;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(EncoderCorpus, ReproducesEveryLh5MemberExactly) {
    const auto files = corpus_files("lh5");
    if (files.empty()) GTEST_SKIP() << "corpus not available";
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        Packed packed;
        ASSERT_TRUE(lh5_member(read_file(path), packed));
        const auto data = unpack(packed);
        EXPECT_TRUE(lzh_encode_buffer(data.data(), data.size()) == packed.stream);
    }
}

TEST(EncoderCorpus, ReproducesEveryLh5MemberWhenSearchedInParallel) {
    const auto files = corpus_files("lh5");
    if (files.empty()) GTEST_SKIP() << "corpus not available";
    LzhParallelTuning tuning = small_parallel_tuning();
    tuning.min_input = 0;
    tuning.segment = 8192;
    tuning.warmup = 16384;
    tuning.checkpoint = 4096;
    tuning.batch = 16384;
    tuning.tail = 0;
    int parallel = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        Packed packed;
        ASSERT_TRUE(lh5_member(read_file(path), packed));
        const auto data = unpack(packed);
        const ParallelScope scope(tuning);
        EXPECT_TRUE(lzh_encode_buffer(data.data(), data.size()) == packed.stream);
        parallel += scope.stats.used;
    }
    EXPECT_GT(parallel, 0);
}

// These VTX files were packed by the same steps; the others come from a packer that picks
// other offsets among equally long matches, so for them only the round trip is checked.
const char* const kSamePacker[] = {"libayemu_dizzy3.vtx", "libayemu_dizzy4_2.vtx",
                                   "libayemu_dizzy5.vtx", "libayemu_dizzy6.vtx",
                                   "libayemu_ritm-4.vtx", "libayemu_turican2.vtx"};

TEST(EncoderCorpus, VtxRegisterDataRoundTripsAndMatchesItsPacker) {
    const auto files = corpus_files("vtx");
    if (files.empty()) GTEST_SKIP() << "corpus not available";
    int exact = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        Packed packed;
        if (!vtx_data(read_file(path), packed)) continue; // the older form of the format
        const auto data = unpack(packed);
        const auto ours = lzh_encode_buffer(data.data(), data.size());
        Packed again{ours, packed.unpacked_size};
        EXPECT_TRUE(unpack(again) == data);
        for (const char* name : kSamePacker) {
            if (path.filename() == name) {
                EXPECT_TRUE(ours == packed.stream);
                ++exact;
            }
        }
    }
    EXPECT_EQ(exact, 6);
}

} // namespace
