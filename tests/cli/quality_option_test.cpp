// ovix-play --quality: hq renders through the whole program (its silence is 0, not -32768),
// default renders byte for byte as with no option, anything else is a usage error.
#include "child_process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kDemo = std::string(OVIX_SOURCE_DIR) + "/assets/demo.psg";

std::vector<uint8_t> Render(const ScratchDir& dir, const std::vector<std::string>& quality) {
    std::vector<std::string> args = {"-q", "--wav", dir.File("out.wav")};
    args.insert(args.end(), quality.begin(), quality.end());
    args.push_back(kDemo);
    const ChildResult r = RunOvixPlay(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadBytes(dir.File("out.wav"));
}

TEST(QualityOption, HqRendersFromZeroAndDefaultIsUnchanged) {
    ScratchDir dir;
    const std::vector<uint8_t> plain = Render(dir, {});
    const std::vector<uint8_t> def = Render(dir, {"--quality", "default"});
    const std::vector<uint8_t> hq = Render(dir, {"--quality=hq"});
    EXPECT_EQ(def, plain);
    ASSERT_EQ(hq.size(), plain.size());
    ASSERT_GT(plain.size(), 48u);
    EXPECT_EQ(plain[44], 0x00); // the first sample: -32768 in the default mode
    EXPECT_EQ(plain[45], 0x80);
    EXPECT_EQ(hq[44], 0x00); // 0 in hq
    EXPECT_EQ(hq[45], 0x00);
    EXPECT_NE(hq, plain);
}

TEST(QualityOption, OtherValuesAreAUsageError) {
    for (const char* v : {"HQ", "", "best"}) {
        const ChildResult r = RunOvixPlay({"--quality", v, "--info", kDemo});
        EXPECT_EQ(r.status, 2) << v;
        EXPECT_NE(r.err.find("--quality"), std::string::npos) << r.err;
    }
}

} // namespace
