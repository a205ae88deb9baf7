// The header reader: signatures, the fixed fields, texts cut by the end of the file, and the
// bound on the declared unpacked length.
#include "vtx_fixture.h"

#include "players/vtx_header.h"

#include <cstring>

namespace {

struct SignatureCase {
    const char* name;
    std::vector<uint8_t> bytes;
    VtxHeaderStatus status;
};

// Makes just the 16 fixed bytes, with year 0 and no texts behind them. The length goes in low byte
// first: 0x01020304 is stored as 04 03 02 01.
std::vector<uint8_t> Header(const char* signature, uint32_t length = 0) {
    std::vector<uint8_t> bytes(16, 0);
    bytes[0] = static_cast<uint8_t>(signature[0]);
    bytes[1] = static_cast<uint8_t>(signature[1]);
    for (int i = 0; i < 4; ++i)
        bytes[12 + i] = static_cast<uint8_t>(length >> (8 * i));
    return bytes;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

class VtxSignature : public testing::TestWithParam<SignatureCase> {};

TEST_P(VtxSignature, DecidesWhetherTheHeaderIsRead) {
    VtxHeader header;
    const auto& bytes = GetParam().bytes;
    EXPECT_EQ(ReadVtxHeader(bytes.data(), static_cast<uint32_t>(bytes.size()), header),
              GetParam().status);
}

// The fixed part needs all 16 bytes, so 15 are refused even with a good signature. The bound is
// inclusive: kVtxMaxUnpacked passes and one more is TooLarge. The all-ones length would be -1 if
// it were read as signed and would slip under an upper bound.
INSTANTIATE_TEST_SUITE_P(
    Vtx, VtxSignature,
    testing::Values(
        SignatureCase{"ay", Header("ay"), VtxHeaderStatus::Ok},
        SignatureCase{"ym", Header("ym"), VtxHeaderStatus::Ok},
        SignatureCase{"capitalAY", Header("AY"), VtxHeaderStatus::NotVtx},
        SignatureCase{"capitalYM", Header("YM"), VtxHeaderStatus::NotVtx},
        SignatureCase{"mixedaY", Header("aY"), VtxHeaderStatus::NotVtx},
        SignatureCase{"empty", {}, VtxHeaderStatus::NotVtx},
        SignatureCase{"signatureOnly", {'a', 'y'}, VtxHeaderStatus::NotVtx},
        SignatureCase{"cutInsideTheLength", Cut(Header("ay"), 15), VtxHeaderStatus::NotVtx},
        SignatureCase{"lengthAtTheBound", Header("ay", kVtxMaxUnpacked), VtxHeaderStatus::Ok},
        SignatureCase{"lengthOnePastTheBound", Header("ay", kVtxMaxUnpacked + 1),
                      VtxHeaderStatus::TooLarge},
        SignatureCase{"lengthAllOnes", Header("ay", 0xFFFFFFFF), VtxHeaderStatus::TooLarge}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(VtxHeaderFields, YearLengthTextsAndPackedOffsetAreRead) {
    // The four length bytes all differ, so a wrong byte order cannot give the expected value.
    std::vector<uint8_t> bytes = Header("ym", 0x01020304);
    bytes[10] = 0xC6; // 1990, little-endian
    bytes[11] = 0x07;
    for (const char* text : {"Title", "Author", "", "Tracker", "Notes"}) {
        bytes.insert(bytes.end(), text, text + std::strlen(text));
        bytes.push_back(0);
    }
    // The texts take 6 + 7 + 1 + 8 + 6 bytes with their NULs, so the packed data starts at 16 + 28
    // = 44. The byte added next keeps that offset distinct from the end of the file.
    const size_t packedat = bytes.size();
    bytes.push_back(0xAB);
    VtxHeader h;
    ASSERT_EQ(ReadVtxHeader(bytes.data(), static_cast<uint32_t>(bytes.size()), h),
              VtxHeaderStatus::Ok);
    EXPECT_EQ(h.year, 1990);
    EXPECT_EQ(h.unpackedlength, 0x01020304u);
    EXPECT_EQ(h.texts[0], "Title");
    EXPECT_EQ(h.texts[1], "Author");
    EXPECT_EQ(h.texts[2], "");
    EXPECT_EQ(h.texts[3], "Tracker");
    EXPECT_EQ(h.texts[4], "Notes");
    EXPECT_EQ(h.packedoffset, packedat);
}

// A file that ends inside the texts is still Ok. The second text has no NUL and keeps the four
// letters present, the other three come out empty, and the packed offset is the file size, 16 + 6
// + 4 = 26.
TEST(VtxHeaderFields, TextsThatRunPastTheEndStopThere) {
    std::vector<uint8_t> bytes = Header("ay");
    bytes.insert(bytes.end(), {'T', 'i', 't', 'l', 'e', 0, 'A', 'u', 't', 'h'});
    VtxHeader h;
    ASSERT_EQ(ReadVtxHeader(bytes.data(), static_cast<uint32_t>(bytes.size()), h),
              VtxHeaderStatus::Ok);
    EXPECT_EQ(h.texts[0], "Title");
    EXPECT_EQ(h.texts[1], "Auth");
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(h.texts[i].empty());
    EXPECT_EQ(h.packedoffset, bytes.size()); // no packed data
}

} // namespace
