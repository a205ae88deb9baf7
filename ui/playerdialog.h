// The main dialog (template 102): file name, Play/Stop, output choices, the three channels'
// pan and On switches, volume, speed, progress and Now Playing.
#pragma once

#include <QIcon>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/window/dialog.h"
#include "platform/window/messagemap.h"
#include "platform/window/messages.h"
#include "ui/dialogwavetarget.h"

// Posted by the playback thread as its routine returns; wparam: the thread's Play number. It
// brings the dialog back to Idle after a playback that ended without a buffer-done message
// reporting it (no device, a refused format, a file a player rejects).
inline constexpr uint32_t kMsgPlaybackEnded = 0x0401;
// Posted when the dialog is back to Idle with a dropped file still to play.
inline constexpr uint32_t kMsgPlayDropped = 0x0402;

class PlayerDialog : public Dialog {
  public:
    explicit PlayerDialog(Dialog* parent = nullptr);
    ~PlayerDialog() override;

    // The controls, bound by DoDataExchange.
    SliderCtrl m_speedSlider;    // 1016
    Button m_infoButton;         // 1015
    Edit m_filenameEdit;         // 1001
    Button m_channelCBox;        // 1008
    Button m_channelBBox;        // 1006
    Button m_channelABox;        // 1004
    SliderCtrl m_volumeSlider;   // 1009
    SliderCtrl m_progressSlider; // 1010
    ComboBox m_outputCombo;      // 1012
    ComboBox m_frequencyCombo;   // 1013
    ComboBox m_balanceCCombo;    // 1007
    ComboBox m_balanceBCombo;    // 1005
    ComboBox m_balanceACombo;    // 1003
    Button m_playButton;         // 1000

    // The exchanged values. The combo texts are exchanged but never read: the logic takes the
    // combos' selected indices from the controls.
    std::string m_filename;
    int32_t m_channelA = 0; // 0 off, 1 on
    std::string m_balanceA, m_balanceB, m_balanceC;
    int32_t m_channelB = 0, m_channelC = 0;
    std::string m_frequency, m_output;
    int32_t m_progress = 0;
    int32_t m_volume = 0; // -255 loudest .. 0 quietest
    std::string m_nowPlaying;
    int32_t m_speed = 0; // -20 (double tempo) .. 0
    QIcon m_hIcon;       // icon 128

    // The wave device's receiver for this dialog (callbackwindow).
    DialogWaveTarget m_waveTarget{*this};

    // The name the last Play handed to its thread, as typed: names are case-sensitive here,
    // so the lower-cased copy serves only to tell the kind of file.
    std::string playname;

    // Reads the controls, then stores the eleven settings the dialog owns (not maxpacket).
    void SaveSettings();

    // Called after every change of the playback look (Idle, Starting, Playing, Stopping) and
    // at the first buffer of each song: the desktop's media controls follow it.
    std::function<void()> onlookchange;

    // Plays `name` as if it had been named on the command line: into the file-name field, then
    // Play; a song still playing is stopped first and the name plays once the dialog is Idle.
    void PlayFile(const std::string& name);

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool OnMessage(uint32_t message, uintptr_t wparam, intptr_t lparam, intptr_t& result) override;

    // 16 to 31 open the About box; the rest is the framework's.
    void OnSysCommand(uint32_t id, intptr_t lparam);
    // Play and Stop (ui/playercontrol.cpp).
    void OnPlay();
    // Saves the settings, then ends the dialog with IDCANCEL.
    void OnExit();
    // The wave device's finished-buffer message: live settings, BufferDone, the looks. 0.
    intptr_t OnWaveDone(uintptr_t wparam, intptr_t lparam);
    // The playback thread has returned: Idle, unless a later Play has started another.
    intptr_t OnPlaybackEnded(uintptr_t playnumber, intptr_t lparam);
    // Picks a song or playlist with the open-file dialog into the file-name field (ui/browse.cpp).
    void OnBrowse();
    // The "Current Song Info" box, without owner: the dialog and the playback go on meanwhile.
    void OnInfo();
    // Files dropped on the dialog: the first one plays (PlayFile).
    intptr_t OnDropFiles(uintptr_t wparam, intptr_t lparam);
    intptr_t OnPlayDropped(uintptr_t wparam, intptr_t lparam);

  private:
    void RestoreSettings();
    // Step 15 of Play: the dialog's own box, then Play is usable again.
    void RefusePlay(const char* text);
    void StartPlayback();
    void TakeIdleLook();
    void TakePlayingLook();
    // Enables or disables the output, rate and three pan combos, in that order.
    void EnableChoices(bool enable);

    void LookChanged();

    std::string pendingfile_;   // PlayFile's name, waiting for the dialog to be Idle
    uint32_t playnumber_ = 0;   // the Play that started the running (or last) thread
    bool inbufferdone_ = false; // BufferDone runs (its wait may show a nested box)
    static const MessageEntry<PlayerDialog> messagemap[];
};
