// Play and Stop, the buffer-done message and the dialog's playback looks:
//   Idle      "&Play" enabled, choices enabled, Info disabled
//   Checking  Play disabled (a refused name goes back to Idle)
//   Starting  "&Stop" disabled, choices enabled, Info disabled
//   Playing   "&Stop" enabled, choices disabled, Info enabled
//   Stopping  "&Play" disabled, choices disabled, Info enabled
#include <QDialog>
#include <QTimer>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "engine/session.h"
#include "engine/waveout.h"
#include "platform/msgbox/msgbox.h"
#include "platform/window/boxpresenter.h"
#include "players/playcheck.h"
#include "players/playmappings.h"
#include "players/song.h"
#include "ui/playbackthread.h"
#include "ui/playerdialog.h"
#include "ui/resources.h"
#include "ui/screenshothook.h"

namespace {
// After its end has been reported a playback thread only returns, within milliseconds. A
// Play in that moment waits for it; one still running after this bound (a playlist whose
// songs go on) counts as a thread that cannot be started.
constexpr auto kWindDownBound = std::chrono::seconds(2);

// User-interface thread: waits for the previous playback thread to return, showing the
// boxes it asks for meanwhile. false when it still runs after kWindDownBound.
bool WaitForWindDown() {
    const auto deadline = std::chrono::steady_clock::now() + kWindDownBound;
    while (PlaybackThreadRunning()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ServePendingBoxes();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

void PlayerDialog::OnPlay() {
    UpdateData(true);
    m_playButton.EnableWindow(false);

    if (session.playingflag.load() != 0) { // Stop: usable again once the output has wound down
        session.stopflag = 1;
        session.playingflag = 0;
        playlistflag = 0;
        WakeWaveOutputWaits();
        m_playButton.SetWindowText("&Play");
        LookChanged();
        return;
    }

    session.stopflag = 0;
    // The name test lower-cases a copy; the file is opened, and played, by the name as typed.
    if (const PlayCheck check = CheckPlayName(m_filename); check != PlayCheck::Ok)
        return RefusePlay(PlayCheckMessage(check));
    playname = m_filename;

    SaveSettings();
    session.firstbuffer = 1;
    if (const auto format = OutputFormatOf(m_outputCombo.GetCurSel())) {
        session.SB16Bits = format->bits16;
        session.SBStereo = format->stereo;
    }
    if (const auto rate = SampleRateOf(m_frequencyCombo.GetCurSel())) session.SBRate = *rate;
    session.SBOversample = 1;
    session.speedfactor = SpeedFactor(m_speed);
    // Reaches a device only if one is still open; the new song's device gets the volume at its
    // first buffer-done message. Not from inside BufferDone's wait, which holds the device.
    if (!inbufferdone_) (void)SetWaveOutputVolume(VolumeWord(m_volume));
    session.channelmask = PanMask(
        {m_balanceACombo.GetCurSel(), m_balanceBCombo.GetCurSel(), m_balanceCCombo.GetCurSel()});
    session.callbackwindow = &m_waveTarget;
    StartPlayback();
}

void PlayerDialog::StartPlayback() {
    const uint32_t number = ++playnumber_;
    const bool playlist = IsPlaylistName(playname);
    const bool started =
        WaitForWindDown() && StartPlaybackThread([this, name = playname, playlist, number] {
            if (playlist)
                PlayPlaylist(name);
            else
                PlaySong(name);
            PostMessage(kMsgPlaybackEnded, number);
        });
    if (!started) return RefusePlay("couldn't start the thread");
    session.playingflag = 1;
    m_playButton.SetWindowText("&Stop");
    m_infoButton.EnableWindow(false);
    LookChanged();
}

void PlayerDialog::RefusePlay(const char* text) {
    ShowMessageBox(text, nullptr, BoxIcon::None, BoxOwner::Dialog);
    m_playButton.EnableWindow(true);
}

intptr_t PlayerDialog::OnWaveDone(uintptr_t wparam, intptr_t) {
    // A closing device's late message about a header the next song has queued again.
    if (IsLateWaveDone(reinterpret_cast<const WaveHeader*>(wparam))) return 0;

    UpdateData(true);
    session.speedfactor = SpeedFactor(m_speed);
    (void)SetWaveOutputVolume(VolumeWord(m_volume));
    session.channelmask =
        SwitchedMask(songchannelmask.load(), {m_channelA != 0, m_channelB != 0, m_channelC != 0});

    // Read before the step: once BufferDone has closed a song's device, the playlist thread
    // may already clear the flag for the list's last song, which must not end the look.
    const bool listgoeson = playlistflag.load() != 0;
    inbufferdone_ = true;
    const int32_t ended = BufferDone();
    inbufferdone_ = false;
    if (ended != 0 && !listgoeson) TakeIdleLook();

    const uint32_t percent = session.progresspercent.load();
    m_progressSlider.SetPos(static_cast<int>(percent));
    m_progress = static_cast<int32_t>(percent);
    if (std::string now = nowplaying.Get(); now != m_nowPlaying) m_nowPlaying = std::move(now);

    // After the end check: a song whose end comes with its first message keeps the Playing
    // look until its thread's end message brings the dialog back to Idle.
    if (session.firstbuffer.load() == 1) TakePlayingLook();
    UpdateData(false);
    MaybeScreenshotPlaying(*this);
    return 0;
}

intptr_t PlayerDialog::OnPlaybackEnded(uintptr_t number, intptr_t) {
    // A later Play has started another thread: this end is not the dialog's any more.
    if (number != playnumber_) return 0;
    TakeIdleLook();
    return 0;
}

void PlayerDialog::TakeIdleLook() {
    session.playingflag = 0;
    m_infoButton.EnableWindow(false);
    m_playButton.SetWindowText("&Play");
    EnableChoices(true);
    m_playButton.EnableWindow(true);
    LookChanged();
    if (!pendingfile_.empty()) PostMessage(kMsgPlayDropped);
}

void PlayerDialog::TakePlayingLook() {
    m_playButton.SetWindowText("&Stop");
    EnableChoices(false);
    session.firstbuffer = 0;
    m_playButton.EnableWindow(true);
    m_infoButton.EnableWindow(true);
    LookChanged();
}

void PlayerDialog::LookChanged() {
    if (onlookchange) onlookchange();
}

void PlayerDialog::PlayFile(const std::string& name) {
    if (name.empty()) return;
    if (session.playingflag.load() == 0 && m_playButton.IsWindowEnabled()) {
        pendingfile_.clear();
        SetDlgItemText(IDC_FILENAME, name);
        OnPlay();
        return;
    }
    // Playing, or winding down: the Idle look plays it (TakeIdleLook).
    pendingfile_ = name;
    if (session.playingflag.load() != 0) OnPlay(); // Stop
}

intptr_t PlayerDialog::OnDropFiles(uintptr_t, intptr_t lparam) {
    const auto* dropped = reinterpret_cast<const DroppedFiles*>(lparam);
    if (dropped && dropped->count > 0) PlayFile(dropped->names[0]);
    return 0;
}

intptr_t PlayerDialog::OnPlayDropped(uintptr_t tries, intptr_t) {
    // Only from Idle: a Play the user pressed meanwhile has taken over.
    if (pendingfile_.empty() || session.playingflag.load() != 0 ||
        !m_playButton.IsWindowEnabled()) {
        pendingfile_.clear();
        return 0;
    }
    // The stopped song's thread returns within moments of the Idle look; it is awaited from
    // the event loop, which goes on serving the device and the boxes, not in Play's bounded
    // wait. After kDropWaitTries the Play goes ahead and reports a thread that still runs.
    constexpr uintptr_t kDropWaitTries = 500; // 10 ms apart
    if (PlaybackThreadRunning() && tries < kDropWaitTries && Window()) {
        QTimer::singleShot(10, Window(),
                           [this, tries] { PostMessage(kMsgPlayDropped, tries + 1); });
        return 0;
    }
    PlayFile(std::exchange(pendingfile_, {}));
    return 0;
}

void PlayerDialog::EnableChoices(bool enable) {
    for (ComboBox* combo :
         {&m_outputCombo, &m_frequencyCombo, &m_balanceACombo, &m_balanceBCombo, &m_balanceCCombo})
        combo->EnableWindow(enable);
}
