// The main dialog (template 102): file name, Play/Stop, output choices, the three channels'
// pan and On switches, volume, speed, progress and Now Playing.
#pragma once

#include <QIcon>
#include <cstdint>
#include <string>

#include "platform/window/dialog.h"
#include "platform/window/messagemap.h"
#include "ui/dialogwavetarget.h"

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

    // Reads the controls, then stores the eleven settings the dialog owns (not maxpacket).
    void SaveSettings();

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

  private:
    void RestoreSettings();
    static const MessageEntry<PlayerDialog> messagemap[];
};
