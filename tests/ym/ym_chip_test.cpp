// The chip each song plays on: a YM file's clock and the YM2149, the default put back for
// every other song, --chip's choices, and the tone's frequency at a 1 MHz clock.
#include "ym_fixture.h"

#include "engine/chip.h"
#include "players/songframe.h"
#include "players/ym_chip.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

std::vector<uint8_t> ReadAsset(const std::string& name) {
    std::ifstream in(std::string(OVIX_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class YmChip : public YmTest {
  protected:
    // A short archived YM file with the given clock, under a name of its own.
    std::string YmFile(uint32_t clock, const char* signature = "YM5!") {
        YmFixture f;
        f.signature = signature;
        f.clock = clock;
        f.frames = QuietFrames(2, signature[2] >= '4' ? 16 : 14);
        LhaFixture a;
        a.data = YmData(f);
        return WriteFile("t" + std::to_string(files_++) + ".ym", LhaArchive(a));
    }
    std::string Asset(const std::string& name, const std::string& signature = "") {
        std::vector<uint8_t> bytes = ReadAsset(name);
        if (!signature.empty()) std::copy(signature.begin(), signature.end(), bytes.begin());
        return WriteFile(std::to_string(files_++) + name, bytes);
    }
    int files_ = 0;
};

TEST_F(YmChip, EachSongGetsItsChipAndOthersTheDefault) {
    songframehooks.limit = 3; // the chip is set before the first frame; a few suffice
    struct Case {
        ChipChoice choice;
        std::string file;
        ChipModel expected;
    };
    const ChipModel ay{};
    const std::vector<Case> cases = {
        {ChipChoice::Default, YmFile(1000000), {ChipType::Ym, 1000000}},
        {ChipChoice::Default, Asset("demo.psg"), ay},
        {ChipChoice::Default, YmFile(1773400, "YM6!"), {ChipType::Ym, 1773400}},
        {ChipChoice::Default, Asset("demo.vtx", "ym"), ay}, // VTX keeps the AY by default
        {ChipChoice::Default, YmFile(0, "YM3!"), {ChipType::Ym, 2000000}},
        {ChipChoice::Default, Asset("demo.azx"), ay},
        {ChipChoice::Auto, Asset("demo.vtx", "ym"), {ChipType::Ym, kDefaultChipClock}},
        {ChipChoice::Auto, Asset("demo.vtx", "ay"), ay},
        {ChipChoice::Auto, Asset("demo.psg"), ay},
        {ChipChoice::Auto, YmFile(2000000), {ChipType::Ym, 2000000}},
        {ChipChoice::Ay, YmFile(1000000), {ChipType::Ay, 1000000}},
        {ChipChoice::Ym, Asset("demo.psg"), {ChipType::Ym, kDefaultChipClock}},
        {ChipChoice::Default, WriteFile("bad.ym", {'-', '-'}), {ChipType::Ym, 2000000}},
        {ChipChoice::Default, (dir_ / "missing.ym").string(), ay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " choice " + std::to_string(static_cast<int>(c.choice)));
        chipmodel = ChipModel{ChipType::Ym, 123456}; // whatever the last song left
        chipchoice = c.choice;
        Play(c.file);
        EXPECT_EQ(chipmodel, c.expected);
    }
}

TEST_F(YmChip, InfoNotesSayHowTheSongPlays) {
    Play(YmFile(1000000));
    EXPECT_EQ(songnotes.Get(), "YM5!, 2 frames at 50 Hz, loop at frame 0; plays as YM2149 at "
                               "1000000 Hz (32-step envelope)");
    Play(YmFile(2000000, "YM2!"));
    EXPECT_NE(songnotes.Get().find("YM2's built-in drums are not played"), std::string::npos);
    chipchoice = ChipChoice::Ay;
    Play(YmFile(1000000));
    EXPECT_NE(songnotes.Get().find("plays as AY-3-8910 at 1000000 Hz"), std::string::npos);
    Play(Asset("demo.psg"));
    EXPECT_TRUE(songnotes.Empty());
}

// Zero crossings of a 16-bit mono capture per second.
double MeasuredFrequency(const std::vector<uint8_t>& pcm, int rate) {
    std::vector<int> s;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2)
        s.push_back(static_cast<int16_t>(pcm[i] | pcm[i + 1] << 8));
    if (s.size() < 2) return 0;
    long sum = 0;
    for (int v : s)
        sum += v;
    const double mean = static_cast<double>(sum) / static_cast<double>(s.size());
    int rises = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < mean && s[i] >= mean) ++rises;
    return rises * static_cast<double>(rate) / static_cast<double>(s.size());
}

// Tone A at period 250: 1,000,000 / (16 x 250) = 250 Hz at a 1 MHz clock (443.35 Hz on the
// Spectrum's 1,773,400 Hz AY).
TEST_F(YmChip, ToneFrequencyFollowsTheFileClock) {
    YmFixture f;
    f.clock = 1000000;
    f.frames = QuietFrames(100);
    for (auto& frame : f.frames) {
        frame[0] = 250;
        frame[7] = 0x3E;
        frame[8] = 15;
    }
    session.SBRate = 44100;
    PlayYm(f);
    ASSERT_TRUE(boxes_.empty());
    const double measured = MeasuredFrequency(pcm_, 44100);
    EXPECT_NEAR(measured, 250.0, 2.0);
}

} // namespace

namespace {

// The chip type reaches the output: a YM file's envelope sounds otherwise on the AY, and a
// PSG song sounds as ever unless --chip ym asks for the YM2149.
TEST_F(YmChip, ChipTypeChangesTheEnvelopeSoundOnlyWhereChosen) {
    YmFixture f;
    f.frames = QuietFrames(20);
    f.frames[0][8] = 0x10; // voice A on the envelope
    f.frames[0][11] = 0x40;
    f.frames[0][13] = 0x0C; // sawtooth, repeating
    for (auto& frame : f.frames)
        frame[8] = 0x10;
    PlayYm(f);
    const std::vector<uint8_t> ym = pcm_;
    chipchoice = ChipChoice::Ay;
    PlayYm(f);
    EXPECT_NE(pcm_, ym);
    EXPECT_EQ(pcm_.size(), ym.size());

    const std::string psg = Asset("demo.psg");
    chipchoice = ChipChoice::Default;
    Play(psg);
    const std::vector<uint8_t> ay = pcm_;
    chipchoice = ChipChoice::Auto;
    Play(psg);
    EXPECT_EQ(pcm_, ay);
    chipchoice = ChipChoice::Ym;
    Play(psg);
    EXPECT_NE(pcm_, ay);
}

} // namespace
