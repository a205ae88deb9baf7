// The real YM files: every register dump plays to its end with no message, and its frames,
// duration and texts are those of its header; the tracker file and the damaged archive are
// refused with their messages.
#include "ym_fixture.h"

#include "players/song.h"
#include "players/songframe.h"
#include "players/ym_chip.h"

#include <filesystem>

namespace {

// Plays whole tunes from the corpus folder and compares what each leaves behind with a table row.
// Play reports through shared state: the frame counter in songframehooks, the texts in songinfo
// and songnotes, the stop flag in session and the messages in boxes_. The tests therefore clear
// the counter before each Play and read the results before the next one. Without the corpus both
// tests are skipped, not failed.
struct CorpusCase {
    const char* file;      // under the corpus folder
    // The player runs at 50 frames a second whatever the file's rate: 44514 frames at 200 Hz give
    // 11128.5, so 11129.
    uint64_t engineframes; // ceil(50 x frames / rate)
    // Whole seconds, rounded down: 11984 frames at 50 Hz last 239.68 s, shown as 3:59.
    const char* duration;
    // Title and author are compared whole, so trailing spaces in a row count.
    const char* title;
    const char* author;
    // A row may stop as early as the signature; only what it gives is compared.
    const char* notes; // the start of songnotes
};

const CorpusCase kCorpus[] = {
    {"lh5/ym2149rs_ANCOOL1.ym", 4600, "1:32", "", "",
     "YM2!, 4600 frames at 50 Hz, loop at frame 0"},
    {"lh5/ym2149rs_Chicago.ym", 12412, "4:08", "chicago", "TAO of ACF", "YM6!, 12412 frames"},
    {"lh5/ym2149rs_Great.ym", 5373, "1:47", "", "",
     "YM6!, 5373 frames at 50 Hz, loop at frame 765"},
    {"lh5/ym2149rs_Odyssey.ym", 16513, "5:30", "Synergy Odyssey Screen.", "Scavenger / Synergy",
     "YM6!"},
    {"lh5/ym2149rs_Sanxion.ym", 17293, "5:45", "Sanxion / Thalamusic", "Tao (Rob Hubbard)", "YM5!"},
    {"lh5/zxtune_Kurztech.ym", 11984, "3:59", "Kurztech", "Qjeta", "YM5!"},
    {"lh5/zxtune_Qjeta_AlwaysOnMyMind.ym", 9486, "3:09", "", "", "YM3!, 9486 frames"},
    {"ym/jukebox_WingsLeveltune7.ym", 550, "0:11", "", "", "YM2!, 550 frames"},
    {"ym/jukebox_bubblebo.ym", 2305, "0:46", "", "", "YM3!, 2305 frames"},
    {"ym/jukebox_colors.ym", 6290, "2:05", "", "", "YM3!, 6290 frames"},
    {"ym/jukebox_cheese2-1.ym", 4370, "1:27", "", "",
     "YM3b, 4370 frames at 50 Hz, loop at frame 3474"},
    {"ym/jukebox_batman2-1.ym", 2892, "0:57", "", "",
     "YM3b, 2892 frames at 50 Hz, loop at frame 10"},
    {"ym/jukebox_LetTheDjoardBellsRing.ym", 20736, "6:54", "Let the djoard bells ring",
     "Jean Sebastien Gerard ", "YM5!, 20736 frames at 50 Hz, loop at frame 768"},
    {"ym/jukebox_MegamanDigidrum.ym", 7776, "2:35", "a megaman tune      ", "tmb",
     "YM5!, 7776 frames at 50 Hz, loop at frame 2400"},
    {"ym/jukebox_Turrican1_world3-1.ym", 5184, "1:43", "Turrican",
     "Jochen Hippel (Chris Huelsbeck)", "YM5!"},
    {"ym/jukebox_Locomotion.ym", 12601, "4:12", "Locomotion", "Gunnar Gaubatz (Big Alec)",
     "YM5!, 12601 frames at 50 Hz, loop at frame 64"},
    {"ym/jukebox_catch23.ym", 1809, "0:36", "Catch 23", "Martech",
     "YM5!, 1809 frames at 50 Hz, loop at frame 1; plays as YM2149 at 1000000 Hz"},
    {"ym/jukebox_vortex42.ym", 9216, "3:04",
     "Soundtrakker-Umsetzung von V42.MDL, Another CPC Soundtrakker Tune", "Not available",
     "YM5!, 9216 frames at 50 Hz, loop at frame 384; plays as YM2149 at 1000000 Hz"},
    {"ym/jukebox_brucelee_raw.ym", 983, "0:19", "Untitled", "Unknown", "YM5!, 983 frames"},
    {"ym/jukebox_Ultima7Loader100hz.ym", 6528, "2:10", "Ultima 7 - Loader", "Ultima",
     "YM5!, 13056 frames at 100 Hz"},
    {"ym/jukebox_Jeuhigh.ym", 3457, "1:09", "jeuhigh", "TAO of ACF", "YM6!"},
    {"ym/jukebox_ND-Credits.ym", 11129, "3:42", "Nostalgic-O-Demo Credits Song",
     "TAO of ACF (Using Sync-Buzzer !!)", "YM6!, 44514 frames at 200 Hz, loop at frame 2"},
    {"ym/jukebox_Turrican2_W2_3.ym", 8064, "2:41", "Turrican 2 - Metal Stars",
     "Jochen Hippel (Chris Huelsbeck)", "YM6!"},
    {"ym/jukebox_etendard.ym", 3120, "1:02", "Triste soir, etendard en flamme",
     "Garvalf - http://garvalf.free.fr",
     "YM6!, 3120 frames at 50 Hz, loop at frame 0; plays as YM2149 at 1773400 Hz"},
    {"ym/ym2149f_Androids_raw.ym", 8833, "2:56", "androids", "TAO of ACF", "YM6!"},
};

std::filesystem::path CorpusFolder() {
    return std::filesystem::path(OVIX_CORPUS_DIR);
}

class YmCorpus : public YmTest {
  protected:
    // The base set-up runs first so that the settings below are the ones in force. At 8000 Hz a 50
    // Hz frame is 160 samples instead of the 882 at 44100 Hz, and the frame count does not depend
    // on it.
    void SetUp() override {
        YmTest::SetUp();
        songframehooks.observer = nullptr; // counting only: the tunes are long
        session.SBRate = 8000;
    }
};

TEST_F(YmCorpus, EveryRegisterDumpPlaysToItsEndAndMatchesItsHeader) {
    // The ym folder stands for the whole corpus: once it exists, a tune missing from lh5 as well
    // fails the test.
    if (!std::filesystem::is_directory(CorpusFolder() / "ym"))
        GTEST_SKIP() << "no corpus at " << CorpusFolder();
    for (const CorpusCase& c : kCorpus) {
        SCOPED_TRACE(c.file);
        // The counter would otherwise run on from the previous tune.
        songframehooks.count = 0;
        Play((CorpusFolder() / c.file).string());
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(boxes_.empty()) << boxes_.front();
        // A tune of 550 engine frames must count 551.
        EXPECT_EQ(songframehooks.count, c.engineframes + 1); // and the empty frame
        // A tune that runs out by itself must not leave the stop flag raised.
        EXPECT_EQ(session.stopflag.load(), 0);
        EXPECT_EQ(songinfo.duration.Get(), c.duration);
        EXPECT_EQ(songinfo.title.Get(), c.title);
        EXPECT_EQ(songinfo.author.Get(), c.author);
        // rfind from position 0 can match only at the start, which makes this a prefix test; the
        // full notes are printed when it fails.
        EXPECT_EQ(songnotes.Get().rfind(c.notes, 0), 0u) << songnotes.Get();
    }
}

TEST_F(YmCorpus, TrackerFileAndDamagedArchiveAreRefused) {
    if (!std::filesystem::is_directory(CorpusFolder() / "ym"))
        GTEST_SKIP() << "no corpus at " << CorpusFolder();
    struct Refusal {
        const char* file;
        const char* message;
    };
    for (const Refusal r :
         {Refusal{"lh5/ym2149rs_Ace_2.ym",
                  "a YM tracker or sample file (\"YMT2\"), not a register dump: not played"},
          Refusal{"ym/jukebox_XenonII_damaged.ym",
                  "the archive's header checksum does not match, aborting"}}) {
        SCOPED_TRACE(r.file);
        songframehooks.count = 0;
        Play((CorpusFolder() / r.file).string());
        // Comparing the whole list also demands that the message is shown once and nothing else
        // with it.
        EXPECT_EQ(boxes_, std::vector<std::string>{r.message});
        // A refusal comes before any rendering, so not even the closing empty frame is counted.
        EXPECT_EQ(songframehooks.count, 0u);
    }
}

} // namespace
