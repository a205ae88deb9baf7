// Streams written by real tools: the -lh5- members of the lh5 files (checked against their
// archive headers) and the register data of the VTX files. Skipped without the corpus.
#include "corpus.h"
#include "decoders.h"

#include <gtest/gtest.h>

namespace {

TEST(LzhCorpus, Lh5MembersExpandToTheirSizeAndCrcWithBothDecoders) {
    const auto files = CorpusFiles("lh5");
    if (files.empty()) GTEST_SKIP() << "no corpus at " << OVIX_CORPUS_DIR;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const auto member = ReadLh5Member(ReadWholeFile(path));
        ASSERT_TRUE(member.has_value());
        const Decoded inprocess = UnpackInProcess(member->packed, member->original_size);
        EXPECT_EQ(inprocess.result, LZH_UNPACK_OK);
        EXPECT_EQ(Crc16(inprocess.bytes), member->crc);
        const Decoded tarnok = ExpandWithTarnok(member->packed, member->original_size);
        EXPECT_EQ(tarnok.result, TARNOK_EXIT_OK);
        EXPECT_EQ(tarnok.bytes.size(), member->original_size);
        EXPECT_EQ(Crc16(tarnok.bytes), member->crc);
    }
}

TEST(LzhCorpus, VtxRegisterDataUnpacksAlikeWithBothDecoders) {
    const auto files = CorpusFiles("vtx");
    if (files.empty()) GTEST_SKIP() << "no corpus at " << OVIX_CORPUS_DIR;
    int decoded = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const auto vtx = ReadVtxData(ReadWholeFile(path));
        if (!vtx) continue; // the older upper-case form is not ours to read
        EXPECT_EQ(vtx->unpacked_size % 14, 0u);
        const Decoded inprocess = UnpackInProcess(vtx->packed, vtx->unpacked_size);
        EXPECT_EQ(inprocess.result, LZH_UNPACK_OK);
        const Decoded tarnok = ExpandWithTarnok(vtx->packed, vtx->unpacked_size);
        EXPECT_EQ(tarnok.result, TARNOK_EXIT_OK);
        EXPECT_EQ(tarnok.bytes, inprocess.bytes);
        ++decoded;
    }
    EXPECT_GE(decoded, 27);
}

} // namespace
