// Real VTX tunes play to their end through tarnok and through the in-process decoder with the
// same rendered output, and their headers reach SongInfo; the old-form file is rejected.
#include "vtx_fixture.h"

#include "players/songframe.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// The header as the format states it, read here on its own terms.
struct Expected {
    int32_t year;
    std::string texts[5];
    uint32_t frames;
    std::string duration;
};

Expected ExpectedOf(const std::vector<uint8_t>& file) {
    Expected e{};
    e.year = file[10] | file[11] << 8;
    const uint32_t length = file[12] | file[13] << 8 | file[14] << 16 | uint32_t{file[15]} << 24;
    size_t pos = 16;
    for (std::string& text : e.texts) {
        while (pos < file.size() && file[pos] != 0)
            text.push_back(static_cast<char>(file[pos++]));
        ++pos;
        if (text.size() > 255) text.resize(255);
    }
    e.frames = length / 14;
    char duration[16];
    std::snprintf(duration, sizeof duration, "%u:%02u", e.frames / 50 / 60, e.frames / 50 % 60);
    e.duration = duration;
    return e;
}

// The tunes of the corpus folder, one case each (so each has its own time limit); a single
// empty name when the folder is absent, which skips.
std::vector<std::string> CorpusTunes() {
    const std::filesystem::path folder = std::filesystem::path(OVIX_CORPUS_DIR) / "vtx";
    std::vector<std::string> names;
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".vtx") names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) names.push_back("");
    return names;
}

class CorpusVtx : public VtxTest, public testing::WithParamInterface<std::string> {};

TEST_P(CorpusVtx, PlaysAlikeThroughTarnokAndInProcess) {
    if (GetParam().empty()) GTEST_SKIP() << "no corpus at " << OVIX_CORPUS_DIR;
    const std::filesystem::path tune = std::filesystem::path(OVIX_CORPUS_DIR) / "vtx" / GetParam();
    songframehooks.observer = nullptr;         // the output is compared, not the writes
    if (GetParam() == "zxtune_TOM_JERY.vtx") { // the older form: "AY", another layout
        Play(tune.string());
        EXPECT_EQ(Texts(), std::vector<std::string>{"not a valid .vtx file, aborting"});
        EXPECT_EQ(songframehooks.count, 0u);
        return;
    }
    std::ifstream in(tune, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    ASSERT_GE(file.size(), 16u);
    const Expected e = ExpectedOf(file);

    Play(tune.string());
    const std::vector<uint8_t> bytarnok = std::move(pcm_);
    EXPECT_GE(vtxexchangehooks.lastpolls, 1); // tarnok's output was read
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(songframehooks.count, e.frames + 1u); // to the end, then the empty frame
    EXPECT_EQ(songinfo.year.load(), e.year);
    EXPECT_EQ(songinfo.title.Get(), e.texts[0]);
    EXPECT_EQ(songinfo.author.Get(), e.texts[1]);
    EXPECT_EQ(songinfo.duration.Get(), e.duration);
    EXPECT_EQ(nowplaying.Get(), e.texts[0].empty() ? tune.string() : e.texts[0]);
    if (GetParam() == "libayemu_sil02.vtx") { // the longest, as the corpus notes say
        EXPECT_EQ(e.frames, 16640u);
        EXPECT_EQ(songinfo.duration.Get(), "5:32");
    }

    vtxexchangehooks.skip = true;
    songframehooks.count = 0;
    Play(tune.string());
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(songframehooks.count, e.frames + 1u);
    EXPECT_EQ(pcm_.size(), bytarnok.size());
    EXPECT_TRUE(pcm_ == bytarnok) << "the two decoders' output sounds different";
}

INSTANTIATE_TEST_SUITE_P(Vtx, CorpusVtx, testing::ValuesIn(CorpusTunes()), [](const auto& p) {
    std::string name = p.param.empty() ? "absent" : p.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

} // namespace
