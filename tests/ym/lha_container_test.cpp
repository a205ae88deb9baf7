// The LHA member header and its extraction: the three levels and both methods on archives our
// own encoder made, and every check on damaged ones.
#include "ym_fixture.h"

#include "lzh/lha_container.h"

#include <functional>

namespace {

// Builds archives in memory from an LhaFixture, then takes them back through ReadLhaMember and
// ExtractLhaMember. ReadAndExtract joins the two calls, since the member filled in by the first
// guides the second. LhaGood compares the extracted bytes with the ones packed; LhaBad damages a
// fresh archive first and expects one exact status. SampleBytes makes the input: a pattern that
// repeats every 23 bytes and rises by one every 300, so it compresses yet changes along its
// length.
std::vector<uint8_t> SampleBytes(size_t n) {
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = static_cast<uint8_t>((i * 7) % 23 + (i / 300));
    return data;
}

// Returns the first status that is not Ok, and leaves out untouched when the header is refused.
// The bound is applied before out is sized from the header, so a wrong size field cannot ask for a
// huge buffer. Extracting the full originalsize brings in the member's CRC check.
LhaStatus ReadAndExtract(const std::vector<uint8_t>& archive, std::vector<uint8_t>& out,
                         uint32_t bound = 1u << 24) {
    LhaMember member;
    const LhaStatus read =
        ReadLhaMember(archive.data(), static_cast<uint32_t>(archive.size()), bound, member);
    if (read != LhaStatus::Ok) return read;
    out.assign(member.originalsize, 0);
    return ExtractLhaMember(archive.data(), member, out.data(), member.originalsize);
}

struct GoodCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    int level;
    char method;
    std::vector<std::vector<uint8_t>> extensions;
    bool headercrc;
};

class LhaGood : public testing::TestWithParam<GoodCase> {};

TEST_P(LhaGood, ExtractsTheOriginalBytes) {
    const GoodCase& c = GetParam();
    LhaFixture f;
    f.level = c.level;
    f.method = c.method;
    f.extensions = c.extensions;
    f.headercrc = c.headercrc;
    f.data = SampleBytes(20000); // three 8 KiB pieces
    const std::vector<uint8_t> archive = LhaArchive(f);
    std::vector<uint8_t> out;
    ASSERT_EQ(ReadAndExtract(archive, out), LhaStatus::Ok);
    EXPECT_EQ(out, f.data);
    LhaMember member;
    // Read again here because ReadAndExtract keeps its member to itself.
    ASSERT_EQ(
        ReadLhaMember(archive.data(), static_cast<uint32_t>(archive.size()), 1u << 24, member),
        LhaStatus::Ok);
    EXPECT_EQ(member.level, c.level);
    // The fixture takes the method as a character, the reader gives a number: '5' becomes 5.
    EXPECT_EQ(member.method, c.method - '0');
    // A prefix is extracted without the CRC (which needs the whole).
    std::vector<uint8_t> head(26);
    ASSERT_EQ(ExtractLhaMember(archive.data(), member, head.data(), 26), LhaStatus::Ok);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), f.data.begin()));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LhaGood,
    testing::Values(GoodCase{"Level0Lh5", 0, '5', {}, false},
                    GoodCase{"Level0Lh0", 0, '0', {}, false},
                    GoodCase{
                        "Level1Lh5WithNameExtension", 1, '5', {{0x01, 'A', '.', 'Y', 'M'}}, false},
                    GoodCase{"Level1Lh0", 1, '0', {}, false},
                    GoodCase{"Level2Lh5WithHeaderCrc", 2, '5', {{0x01, 'S', '.', 'Y', 'M'}}, true},
                    GoodCase{"Level2Lh0", 2, '0', {}, false}),
    [](const testing::TestParamInfo<GoodCase>& p) { return std::string(p.param.name); });

TEST(LhaContainer, EmptyMemberExtractsToNothing) {
    LhaFixture f;
    std::vector<uint8_t> out;
    EXPECT_EQ(ReadAndExtract(LhaArchive(f), out), LhaStatus::Ok);
    EXPECT_TRUE(out.empty());
}

struct BadCase {
    const char* name;
    int level;
    std::function<void(std::vector<uint8_t>&)> damage;
    LhaStatus expected;
};

class LhaBad : public testing::TestWithParam<BadCase> {};

TEST_P(LhaBad, IsRefusedWithItsStatus) {
    const BadCase& c = GetParam();
    LhaFixture f;
    f.level = c.level;
    f.data = SampleBytes(3000);
    // Level 2 has no checksum byte, so its header damage is caught by the header CRC.
    f.headercrc = c.level == 2;
    std::vector<uint8_t> archive = LhaArchive(f);
    c.damage(archive);
    std::vector<uint8_t> out;
    // The low bound lets OriginalSizeAboveTheBound fail with a small change, while the true 3000
    // bytes pass.
    EXPECT_EQ(ReadAndExtract(archive, out, 100000), c.expected);
}

// Offset of the member data in a level-0 archive of the name "SONG.YM": 24 + 7.
constexpr size_t kData0 = 31;

// The statuses also fix the order of the checks: NotAnArchive leaves a[1] wrong, yet must report
// NotArchive and not BadChecksum.
INSTANTIATE_TEST_SUITE_P(
    Damage, LhaBad,
    testing::Values(
        BadCase{"HeaderChecksum", 0, [](auto& a) { a[1] ^= 0x40; }, LhaStatus::BadChecksum},
        BadCase{"HeaderByteChangedUnderTheChecksum", 0, [](auto& a) { a[15] ^= 1; },
                LhaStatus::BadChecksum},
        BadCase{"Level2HeaderCrc", 2, [](auto& a) { a[15] ^= 1; }, LhaStatus::BadChecksum},
        BadCase{"MemberCrc", 0,
                [](auto& a) {
                    // Low byte of the member CRC, which sits just before the data. One more here
                    // is one more in the header sum, modulo 256, so only extraction can notice.
                    a[kData0 - 2] = static_cast<uint8_t>(a[kData0 - 2] + 1);
                    a[1] = static_cast<uint8_t>(a[1] + 1); // the checksum kept right
                },
                LhaStatus::BadCrc},
        // The block header's pre-tree count reads 31, more than the 19 symbols it has.
        BadCase{"CorruptStream", 0,
                [](auto& a) {
                    // The header stays intact, so reading succeeds and the decoder itself must
                    // refuse the stream.
                    for (size_t i = kData0; i < kData0 + 8; ++i)
                        a[i] = 0xFF;
                },
                LhaStatus::BadTable},
        BadCase{"CutInsideTheMember", 0, [](auto& a) { a.resize(a.size() - 40); },
                LhaStatus::Truncated},
        BadCase{"CutInsideTheHeader", 0, [](auto& a) { a.resize(20); }, LhaStatus::Truncated},
        BadCase{"CutInsideTheLevel0Fields", 0, [](auto& a) { a.resize(26); }, LhaStatus::Truncated},
        BadCase{"HeaderSizeBeyondTheFile", 0,
                [](auto& a) {
                    // A level-0 header takes its size byte plus 2, here 122 bytes of a 60-byte
                    // file, so the length must be tested before the checksum is summed.
                    a.resize(60);
                    a[0] = 120;
                },
                LhaStatus::Truncated},
        BadCase{"HeaderSizeShorterThanItsFields", 0, [](auto& a) { a[0] = 10; },
                LhaStatus::BadHeader},
        BadCase{"UnknownMethod", 0,
                [](auto& a) {
                    // The digit of "-lh5-"; '6' is one above '5', hence one more in the checksum.
                    a[5] = '6';
                    a[1] = static_cast<uint8_t>(a[1] + 1); // checksum kept right
                },
                LhaStatus::UnknownMethod},
        BadCase{"UnknownLevel", 2, [](auto& a) { a[20] = 3; }, LhaStatus::BadHeader},
        BadCase{"OriginalSizeAboveTheBound", 0,
                [](auto& a) {
                    // Third byte of the little-endian original size: 2 x 65536 more makes 3000
                    // into 134072, above the bound of 100000.
                    a[13] = static_cast<uint8_t>(a[13] + 2); // +131072 bytes
                    a[1] = static_cast<uint8_t>(a[1] + 2);
                },
                LhaStatus::TooLarge},
        BadCase{"Level2ExtensionRunsPastTheHeader", 2,
                [](auto& a) {
                    a[24] = 0xF0; // first extension 240 bytes long, header 31
                },
                LhaStatus::Truncated},
        BadCase{"Level2ExtensionOfTwoBytes", 2, [](auto& a) { a[24] = 2; }, LhaStatus::BadHeader},
        BadCase{"NotAnArchive", 0, [](auto& a) { a[4] = 'x'; }, LhaStatus::NotArchive}),
    [](const testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

TEST(LhaContainer, StoredMemberWhosePackedSizeDiffersIsRefused) {
    LhaFixture f;
    f.method = '0';
    f.data = SampleBytes(100);
    std::vector<uint8_t> a = LhaArchive(f);
    // The packed size drops from 100 to 99 while the original size stays 100. Stored data is
    // copied as it is, so the two must agree.
    a[7] = static_cast<uint8_t>(a[7] - 1);
    a[1] = static_cast<uint8_t>(a[1] - 1);
    std::vector<uint8_t> out;
    EXPECT_EQ(ReadAndExtract(a, out), LhaStatus::BadHeader);
}

TEST(LhaContainer, Crc16IsTheArcCrc) {
    const std::string check = "123456789";
    // 0xBB3D is the well-known check value of CRC-16/ARC for these nine digits.
    EXPECT_EQ(LhaCrc16(reinterpret_cast<const uint8_t*>(check.data()), 9), 0xBB3D);
}

} // namespace
