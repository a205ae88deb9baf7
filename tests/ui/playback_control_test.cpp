// Play and Stop through the dialog's looks, the Play command's refusals and mappings, the live
// settings at every buffer-done message, playlists, and failures before the first buffer.
#include <QAbstractButton>
#include <QCoreApplication>

#include "engine/session.h"
#include "platform/audio/test_device.h"
#include "players/song.h"
#include "tests/ui/playback_fixture.h"
#include "ui/playbackthread.h"
#include "ui/resources.h"
#include "ui/settings/settings_store.h"

namespace {

// The exact looks can be checked right after a press because the device ends a buffer just when
// the test tells it to. Between PressPlay and PlayUntil no buffer-done message can arrive, so
// Starting and Stopping cannot slip by unseen.
TEST_F(PlaybackTest, PlayAndStopPassThroughEveryLook) {
    Open();
    EXPECT_EQ(LookNow(), kIdle);
    const std::string song = WritePsg("long.psg", 400);
    PressPlay(song);
    EXPECT_EQ(LookNow(), kStarting) << "until the song's first buffer-done message";
    EXPECT_EQ(session.playingflag.load(), 1);
    ASSERT_TRUE(PlayUntil([&] { return LookNow() == kPlaying; }));
    EXPECT_EQ(dialog_->m_nowPlaying, song);
    EXPECT_EQ(dialog_->GetDlgItem(IDC_NOWPLAYING).GetWindowText(), song);
    // The session is asked for 5 percent but the slider just for 1, so a slider that trails the
    // session's counter still passes.
    ASSERT_TRUE(PlayUntil([] { return session.progresspercent.load() >= 5; }));
    EXPECT_GE(dialog_->m_progressSlider.GetPos(), 1) << "the progress slider follows";

    PressPlay(); // Stop
    EXPECT_EQ(LookNow(), kStopping);
    EXPECT_EQ(session.stopflag.load(), 1);
    // Both conditions must hold in the same pass: an idle look alone would not show that the
    // thread has gone, and the device is checked for being closed right after.
    ASSERT_TRUE(PlayUntil([&] { return LookNow() == kIdle && !PlaybackThreadRunning(); }));
    EXPECT_FALSE(GetTestDeviceState().open);

    // The name field still holds the song from the first press, so this also shows that a finished
    // Stop leaves nothing behind that blocks a new start.
    PressPlay(); // the same file again
    EXPECT_EQ(LookNow(), kStarting);
    ASSERT_TRUE(PlayUntil([&] { return LookNow() == kPlaying; }));
}

// Nobody presses Stop here: 12 frames run out on their own while PlayUntil keeps ending buffers.
TEST_F(PlaybackTest, ASongThatEndsReturnsTheDialogToIdle) {
    Open();
    PressPlay(WritePsg("short.psg", 12));
    ASSERT_TRUE(PlayUntil([&] { return LookNow() == kIdle && !PlaybackThreadRunning(); }));
    EXPECT_EQ(session.playingflag.load(), 0);
    // Compares the dialog's copy with the session's last value instead of a fixed number, so the
    // test does not depend on where the counter stops.
    EXPECT_EQ(session.progresspercent.load(), dialog_->m_progress);
}

struct Refusal {
    const char* name; // in the songs folder unless empty; "*" names the folder itself
    // Writes a small file under the name first. It is set for tune.wav, so that refusal comes from
    // the name and not from a file that cannot be found.
    bool create;
    const char* text;
};

class PlayRefusalTest : public PlaybackTest, public ::testing::WithParamInterface<Refusal> {};

// The refusal happens inside the click: the box opens, the fixture's timer presses OK in the box's
// own loop, and PressPlay returns after that. This is why boxes_ can be read at once, without
// PlayUntil.
TEST_P(PlayRefusalTest, ShowsTheDialogsBoxAndStaysIdle) {
    Open();
    const Refusal& r = GetParam();
    std::string name;
    // An empty name must stay empty. Joined with dir_ it would become the folder's path and reach
    // a different refusal.
    if (*r.name) name = r.create ? WriteFile(r.name, {'P', 'S', 'G'}) : dir_ + "/" + r.name;
    PressPlay(name);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, r.text);
    EXPECT_EQ(boxes_[0].caption, "Ovix");
    EXPECT_EQ(boxes_[0].icon, QMessageBox::NoIcon);
    EXPECT_TRUE(boxes_[0].owned);
    EXPECT_FALSE(boxes_[0].playenabled) << "Checking: Play disabled while the box is up";
    EXPECT_EQ(LookNow(), kIdle);
    EXPECT_FALSE(PlaybackThreadRunning());
    EXPECT_STREQ(ReadSetting("filename"), "") << "a refused name is not saved";
}

// Names are found by position, so this array must keep the order and length of the Values list
// below: index 1 is "Wav" for tune.wav. A new case needs a new entry here, or the lookup runs past
// the end. Test names must be unique and free of spaces and punctuation.
std::string RefusalName(const ::testing::TestParamInfo<Refusal>& param) {
    static const char* const names[] = {"EmptyName", "Wav", "Missing", "Folder"};
    return names[param.index];
}

INSTANTIATE_TEST_SUITE_P(Names, PlayRefusalTest,
                         ::testing::Values(Refusal{"", false, "Please, enter the filename."},
                                           Refusal{"tune.wav", true,
                                                   "Please, enter the supported file's filename."},
                                           Refusal{"missing.psg", false, "Can't open the file."},
                                           Refusal{"folder.psg/", false, "Can't open the file."}),
                         RefusalName);

// The ending is matched without regard to case, yet the path must reach playname, the dialog and
// the settings with its capitals kept, since a file system may tell TUNES from tunes.
TEST_F(PlaybackTest, ANameInCapitalsIsAcceptedAndOpenedAsGiven) {
    Open();
    const std::string song = WritePsg("TUNES/SONG.PSG", 400);
    PressPlay(song);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(dialog_->playname, song);
    ASSERT_TRUE(PlayUntil([&] { return LookNow() == kPlaying; }));
    EXPECT_EQ(dialog_->m_nowPlaying, song);
    EXPECT_STREQ(ReadSetting("filename"), song.c_str()) << "the settings are saved at Play";
}

TEST_F(PlaybackTest, ANameWithDotPlAnywhereStartsThePlaylistRoutine) {
    Open();
    const std::string listed = WritePsg("listed.psg", 400);
    // Named like a song, but in a ".plus" folder: read as a playlist, it plays `listed`.
    const std::string list = WriteFile("songs.plus/a.psg", {listed.begin(), listed.end()});
    // The list holds one path without a line end, so this also covers a last line that is not
    // terminated. Seeing `listed` and not `list` as the playing name tells the playlist route from
    // the song route.
    PressPlay(list);
    ASSERT_TRUE(PlayUntil([&] { return LookNow() == kPlaying; }));
    EXPECT_EQ(dialog_->m_nowPlaying, listed);
    EXPECT_TRUE(boxes_.empty());
}

// Combo positions for channels A, B and C, where -1 is no selection, and the mask they must give.
// Channel A owns bits 0x88, B 0x44 and C 0x22. Position 0 keeps the high half of a channel's pair,
// 2 the low half, 1 both, and -1 neither. The defaults 0, 2, 1 give 0x80 + 0x04 + 0x22 = 0xA6.
struct Pans {
    int a, b, c;
    uint32_t mask;
};

class PanMaskTest : public PlaybackTest, public ::testing::WithParamInterface<Pans> {};

TEST_P(PanMaskTest, PlaySetsTheChannelMaskFromThePanCombos) {
    Open();
    const Pans& p = GetParam();
    dialog_->m_balanceACombo.SetCurSel(p.a);
    dialog_->m_balanceBCombo.SetCurSel(p.b);
    dialog_->m_balanceCCombo.SetCurSel(p.c);
    PressPlay(WritePsg("song.psg", 400));
    // Read straight after the click, before any buffer has ended, so this is the mask Play itself
    // stored and not one refreshed by a buffer-done message.
    EXPECT_EQ(session.channelmask.load(), p.mask);
}

INSTANTIATE_TEST_SUITE_P(Combos, PanMaskTest,
                         ::testing::Values(Pans{0, 2, 1, 0xA6}, // the defaults
                                           Pans{1, 1, 1, 0xEE}, Pans{0, 0, 0, 0xE0},
                                           Pans{2, 2, 2, 0x0E}, Pans{-1, -1, 1, 0x22}),
                         [](const ::testing::TestParamInfo<Pans>& param) {
                             // The mask is printed in decimal, 0xA6 becoming "Mask166". Two cases
                             // with the same mask would get the same test name, which the
                             // framework rejects.
                             return "Mask" + std::to_string(param.param.mask);
                         });

// Follows the mask through its two sources: Play stores the pans, then buffer-done handling takes
// out the channels that are switched off.
TEST_F(PlaybackTest, TheOnSwitchesApplyFromTheFirstBufferDone) {
    Open();
    for (ComboBox* c :
         {&dialog_->m_balanceACombo, &dialog_->m_balanceBCombo, &dialog_->m_balanceCCombo})
        c->SetCurSel(1);
    dialog_->m_channelABox.SetCheck(0);
    dialog_->m_channelBBox.SetCheck(0);
    PressPlay(WritePsg("song.psg", 400));
    EXPECT_EQ(session.channelmask.load(), 0xEEu) << "Play applies the pans alone";
    ASSERT_TRUE(PlayUntil([&] { return LookNow() == kPlaying; }));
    PlayBuffers(2);
    // 0xEE without A's 0x88 and B's 0x44 leaves C's 0x22.
    EXPECT_EQ(session.channelmask.load(), 0x22u);
    dialog_->m_channelABox.SetCheck(1);
    PlayBuffers(1);
    // A's 0x88 joins the 0x22 again, while B stays off.
    EXPECT_EQ(session.channelmask.load(), 0xAAu) << "switched back on, live";
}

// Combo positions and the session values they must give. Outputs 0 to 3 are 16-bit stereo, 16-bit
// mono, 8-bit stereo and 8-bit mono; rates 0 and 1 are 44100 and 22050. With -1 in both, the
// values already in the session must survive.
struct Format {
    int output, rate;
    int32_t bits16, stereo, sbrate;
};

class OutputFormatTest : public PlaybackTest, public ::testing::WithParamInterface<Format> {};

TEST_P(OutputFormatTest, PlayConfiguresTheOutputFromTheCombos) {
    // These seeds differ from the 8-bit output and 22050 rate that SetUp saves, and 11025 is not a
    // rate the combos give in these cases. The -1 case therefore fails if Play falls back to the
    // saved settings or to a default.
    session.SB16Bits = 1;
    session.SBStereo = 0;
    session.SBRate = 11025; // what "no selection" keeps
    Open();
    const Format& f = GetParam();
    dialog_->m_outputCombo.SetCurSel(f.output);
    dialog_->m_frequencyCombo.SetCurSel(f.rate);
    PressPlay(WritePsg("song.psg", 400));
    EXPECT_EQ(session.SB16Bits.load(), f.bits16);
    EXPECT_EQ(session.SBStereo.load(), f.stereo);
    EXPECT_EQ(session.SBRate.load(), f.sbrate);
    EXPECT_EQ(session.SBOversample.load(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Combos, OutputFormatTest,
                         ::testing::Values(Format{0, 0, 1, 1, 44100}, Format{1, 1, 1, 0, 22050},
                                           Format{2, 0, 0, 1, 44100}, Format{3, 1, 0, 0, 22050},
                                           Format{-1, -1, 1, 0, 11025}),
                         [](const ::testing::TestParamInfo<Format>& param) {
                             return "Output" + std::to_string(param.index);
                         });

TEST_F(PlaybackTest, TheVolumeSliderReachesTheOpenDeviceAtEachBufferDone) {
    Open();
    PressPlay(WritePsg("song.psg", 1000));
    ASSERT_TRUE(PlayUntil([&] { return LookNow() == kPlaying; }));
    // Each 16-bit half of the word is the slider's distance from 0 in its high byte and 0xFF in
    // its low byte, the same in both halves. Position -128 gives 0x80FF twice, so 0x80FF80FF;
    // position 0 still leaves 0x00FF.
    const std::pair<int, uint32_t> words[] = {
        {-255, 0xFFFFFFFFu}, {-128, 0x80FF80FFu}, {0, 0x00FF00FFu}, {-1, 0x01FF01FFu}};
    for (const auto& [position, word] : words) {
        dialog_->m_volumeSlider.SetPos(position);
        // Setting the slider alone changes nothing on the device; the word arrives with a later
        // buffer-done message, so buffers must be played until it does. EXPECT lets the remaining
        // positions run after a failure.
        EXPECT_TRUE(PlayUntil([&] { return GetTestDeviceState().volume == word; })) << position;
    }
}

TEST_F(PlaybackTest, SpeedZeroHoldsTheSongUntilTheSliderMoves) {
    Open();
    PressPlay(WritePsg("song.psg", 1000));
    ASSERT_TRUE(PlayUntil([] { return session.progresspercent.load() >= 3; }));
    dialog_->m_speedSlider.SetPos(0);
    ASSERT_TRUE(PlayUntil([] { return session.speedfactor.load() == 0.0; }));
    // Packets already rendered at the old speed can still move the progress. They must drain
    // before `held` is read, or the comparison after the 30 buffers would fail for the wrong
    // reason.
    PlayBuffers(4); // the packets rendered before the change
    const uint32_t held = session.progresspercent.load();
    PlayBuffers(30);
    EXPECT_EQ(session.progresspercent.load(), held);
    // Speed 0 is a pause within playing, not a stop: buffers keep ending and the dialog must not
    // go back to Idle.
    EXPECT_EQ(LookNow(), kPlaying);
    dialog_->m_speedSlider.SetPos(-20);
    EXPECT_TRUE(PlayUntil([&] { return session.progresspercent.load() > held; }));
    // Slider position -20 stands for a factor of 2.0. Both 0.0 and 2.0 are exact in binary, so
    // comparing with == is sound here.
    EXPECT_EQ(session.speedfactor.load(), 2.0);
}

std::string ListOf(const std::vector<std::string>& songs) {
    std::string text;
    for (const std::string& s : songs)
        text += s + "\n";
    return text;
}

TEST_F(PlaybackTest, APlaylistPlaysThroughWithoutReturningToIdle) {
    Open();
    const std::vector<std::string> songs = {WritePsg("one.psg", 10), WritePsg("two.psg", 10),
                                            WritePsg("three.psg", 10)};
    const std::string text = ListOf(songs);
    PressPlay(WriteFile("list.pls", {text.begin(), text.end()}));
    std::vector<std::string> heard; // the songs in the order they began
    bool idlebetween = false;
    ASSERT_TRUE(PlayUntil([] { return !PlaybackThreadRunning(); },
                          [&] {
                              const std::string now = nowplaying.Get();
                              // Sampled once per pass, so a name is added when it differs from the
                              // last one. The songs need different names for this: the same song
                              // twice in a row would be counted once.
                              if (heard.empty() || heard.back() != now) heard.push_back(now);
                              // Idle counts against the dialog just while the thread runs and the
                              // list flag is still set; after the last song Idle is the right
                              // look.
                              if (PlaybackThreadRunning() && playlistflag.load() == 1)
                                  idlebetween = idlebetween || LookNow() == kIdle;
                          }));
    EXPECT_FALSE(idlebetween) << "Idle while more songs were to follow";
    EXPECT_EQ(heard, songs);
    // Adds one failure per box with its text, so an unexpected message explains itself in the log.
    for (const ShownBox& b : boxes_)
        ADD_FAILURE() << b.caption << ": " << b.text;
    // The thread may end before the dialog has handled its last messages, so Idle is awaited
    // separately.
    ASSERT_TRUE(PlayUntil([&] { return LookNow() == kIdle; }));
}

TEST_F(PlaybackTest, StopDuringAPlaylistEndsTheWholeList) {
    Open();
    const std::vector<std::string> songs = {WritePsg("one.psg", 400), WritePsg("two.psg", 400)};
    const std::string text = ListOf(songs);
    PressPlay(WriteFile("list.pl", {text.begin(), text.end()}));
    ASSERT_TRUE(PlayUntil([&] { return LookNow() == kPlaying; }));
    EXPECT_EQ(playlistflag.load(), 1);
    PressPlay(); // Stop
    // The press itself must clear the flag, before any message is served; the playback side could
    // otherwise go on to the second song.
    EXPECT_EQ(playlistflag.load(), 0);
    EXPECT_EQ(LookNow(), kStopping);
    ASSERT_TRUE(PlayUntil([&] { return LookNow() == kIdle && !PlaybackThreadRunning(); }));
    // The first song is still the last one announced, which shows that two.psg did not begin.
    EXPECT_EQ(dialog_->m_nowPlaying, songs[0]);
}

struct Failure {
    const char* name;
    TestDeviceFailures device;
    // Plays a file whose first bytes are not the PSG signature instead of the good song, with the
    // device working.
    bool badfile;
    const char* text; // of the playback side's box
};

class PlaybackFailureTest : public PlaybackTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(PlaybackFailureTest, ReturnsTheDialogToIdleAndANewPlayWorks) {
    Open();
    const Failure& f = GetParam();
    SetTestDeviceFailures(f.device);
    // Written in every case, also when the bad file plays first, because the second half of the
    // test needs a playable song.
    const std::string song = WritePsg("good.psg", 400);
    PressPlay(f.badfile ? WriteFile("bad.psg", {'N', 'O', 'T', 'A', 'P', 'S', 'G'}) : song);
    ASSERT_TRUE(PlayUntil([&] { return LookNow() == kIdle && !PlaybackThreadRunning(); }));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, f.text);
    EXPECT_FALSE(boxes_[0].owned) << "the playback side's boxes have no owner";

    // The device would refuse the second Play as well if its failure codes stayed set.
    SetTestDeviceFailures({});
    PressPlay(song);
    EXPECT_EQ(LookNow(), kStarting);
    EXPECT_TRUE(PlayUntil([&] { return LookNow() == kPlaying; }));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PlaybackFailureTest,
    ::testing::Values(
        Failure{"NoDevice", {kWaveOk, kWaveBadDevice}, false, "couldn't open wave device"},
        Failure{"RefusedFormat", {kWaveBadFormat}, false, "your device doesn't support it"},
        Failure{"FirstWrite",
                {kWaveOk, kWaveOk, kWaveOk, kWaveError, 1},
                false,
                "couldn't write the buffer 1!"},
        Failure{"RejectedFile", {}, true, "don't think it's PSG file, aborting"}),
    [](const ::testing::TestParamInfo<Failure>& param) { return std::string(param.param.name); });

// An AZX song of `frames` frames whose frame `bad` holds a write to register 0x20: the player
// raises its box mid-song and reads on 3 bytes into the record, where a harmless write waits.
std::vector<uint8_t> AzxWithBadRecord(int frames, int bad) {
    std::vector<uint8_t> file = {'Z', 'X', 'A', 'u', 'd', 'i', 'o', '!', 1, 0, 0, 0x15};
    for (int f = 0; f < frames; ++f) {
        file.insert(file.end(), {0, 0, 0, 0, 8, 15});
        // The first 6 bytes form a record with 0x20 as its register and 1 as its value. Reading on
        // from byte 3 gives 0, 0x20, 1, 0, 0, 0: again 6 bytes, now a write of 0 to register 0.
        // The 9 bytes thus end on a record boundary, and the 0xFF that closes the frame is read in
        // its place.
        if (f == bad) file.insert(file.end(), {0, 0, 0, 0, 0x20, 1, 0, 0, 0});
        file.push_back(0xFF);
    }
    return file;
}

TEST_F(PlaybackTest, ABoxRaisedMidSongIsShownWhileTheBufferDoneStepWaits) {
    Open();
    const std::string song = WriteFile("bad.azx", AzxWithBadRecord(300, 150));
    // Keep the box up while the device plays on: its buffer-done messages reach BufferDone,
    // which waits for a packet the blocked playback thread cannot finish.
    onbox_ = [this](QMessageBox& box) {
        PlayBuffers(6);
        box.button(QMessageBox::Ok)->click();
    };
    PressPlay(song);
    ASSERT_TRUE(PlayUntil([&] { return LookNow() == kIdle && !PlaybackThreadRunning(); }));
    ASSERT_EQ(boxes_.size(), 1u);
    // Searching from position 0 alone makes this a prefix test, so the offset that follows is not
    // fixed by the test.
    EXPECT_EQ(boxes_[0].text.rfind("offset: ", 0), 0u) << boxes_[0].text;
    EXPECT_FALSE(boxes_[0].owned) << "served from BufferDone's wait: " << boxes_[0].inwavedone;
    // The bad record sits in frame 150 of 300. A song that ended at the box would stop near 50
    // percent.
    EXPECT_GE(session.progresspercent.load(), 95u) << "the song played on to its end";
}

} // namespace
