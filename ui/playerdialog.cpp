#include "ui/playerdialog.h"

#include <span>

#include "engine/render_hq.h"
#include "engine/session.h"
#include "engine/waveout.h"
#include "platform/window/app.h"
#include "platform/window/boxpresenter.h"
#include "ui/aboutdialog.h"
#include "ui/commandline.h"
#include "ui/resources.h"
#include "ui/settings/dialog_settings.h"

const MessageEntry<PlayerDialog> PlayerDialog::messagemap[] = {
    {kMsgSysCommand, kAnyId, &PlayerDialog::OnSysCommand},
    {kMsgCommand, IDC_PLAY, &PlayerDialog::OnPlay},
    {kMsgCommand, IDCANCEL, &PlayerDialog::OnExit},
    {kMsgWaveDone, kAnyId, &PlayerDialog::OnWaveDone},
    {kMsgCommand, IDC_INFO, &PlayerDialog::OnInfo},
    {kMsgCommand, IDC_BROWSE, &PlayerDialog::OnBrowse},
    {kMsgPlaybackEnded, kAnyId, &PlayerDialog::OnPlaybackEnded},
    {kMsgDropFiles, kAnyId, &PlayerDialog::OnDropFiles},
    {kMsgPlayDropped, kAnyId, &PlayerDialog::OnPlayDropped},
    // No paint or drag-icon entries: this desktop never paints a minimised window; its task
    // bar shows the dialog's icon (SetIcon) instead.
};

PlayerDialog::PlayerDialog(Dialog* parent)
    : Dialog(OvixResources(), IDD_OVIX_DIALOG, parent),
      m_hIcon(OvixResources().LoadIcon(IDR_MAINFRAME)) {
    // BufferDone waits on this thread for the next packet; a box the playback thread asks for
    // meanwhile is shown from that wait, or both threads would wait for each other.
    SetWaitHook(&ServePendingBoxes);
    SetBoxQueuedNotifier(&WakeWaitHook);
}

PlayerDialog::~PlayerDialog() = default;

bool PlayerDialog::OnMessage(uint32_t message, uintptr_t wparam, intptr_t lparam,
                             intptr_t& result) {
    if (RouteMessage<PlayerDialog>(*this, messagemap, message, wparam, lparam, result)) return true;
    return Dialog::OnMessage(message, wparam, lparam, result);
}

void PlayerDialog::DoDataExchange(DataExchange& dx) {
    Dialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SPEED, m_speedSlider);
    DDX_Control(dx, IDC_INFO, m_infoButton);
    DDX_Control(dx, IDC_FILENAME, m_filenameEdit);
    DDX_Control(dx, IDC_CHANNELC, m_channelCBox);
    DDX_Control(dx, IDC_CHANNELB, m_channelBBox);
    DDX_Control(dx, IDC_CHANNELA, m_channelABox);
    DDX_Control(dx, IDC_VOLUME, m_volumeSlider);
    DDX_Control(dx, IDC_PROGRESS, m_progressSlider);
    DDX_Control(dx, IDC_OUTPUT, m_outputCombo);
    DDX_Control(dx, IDC_FREQUENCY, m_frequencyCombo);
    DDX_Control(dx, IDC_BALANCEC, m_balanceCCombo);
    DDX_Control(dx, IDC_BALANCEB, m_balanceBCombo);
    DDX_Control(dx, IDC_BALANCEA, m_balanceACombo);
    DDX_Control(dx, IDC_PLAY, m_playButton);
    DDX_Text(dx, IDC_FILENAME, m_filename);
    DDX_Check(dx, IDC_CHANNELA, m_channelA);
    DDX_CBString(dx, IDC_BALANCEA, m_balanceA);
    DDX_CBString(dx, IDC_BALANCEB, m_balanceB);
    DDX_CBString(dx, IDC_BALANCEC, m_balanceC);
    DDX_Check(dx, IDC_CHANNELB, m_channelB);
    DDX_Check(dx, IDC_CHANNELC, m_channelC);
    DDX_CBString(dx, IDC_FREQUENCY, m_frequency);
    DDX_CBString(dx, IDC_OUTPUT, m_output);
    DDX_Slider(dx, IDC_PROGRESS, m_progress);
    DDX_Slider(dx, IDC_VOLUME, m_volume);
    DDX_Text(dx, IDC_NOWPLAYING, m_nowPlaying);
    DDX_Slider(dx, IDC_SPEED, m_speed);
}

bool PlayerDialog::OnInitDialog() {
    Dialog::OnInitDialog();

    // The About entry of the system (context) menu.
    if (HasSystemMenu()) {
        const std::string about = Resources().LoadString(IDS_ABOUTBOX);
        if (!about.empty()) {
            GetSystemMenu().push_back({0, ""});
            GetSystemMenu().push_back({IDM_ABOUTBOX, about});
        }
    }

    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);
    DragAcceptFiles();

    RestoreSettings();

    m_progressSlider.SetRange(0, 99, true);
    m_progressSlider.SetPos(0);
    m_progressSlider.EnableWindow(false);
    m_infoButton.EnableWindow(false);

    // A file named on the command line plays at once, before the dialog is first shown.
    const std::string file = CommandLineFile(ProgramArguments());
    if (!file.empty()) {
        SetDlgItemText(IDC_FILENAME, file);
        SendMessage(kMsgCommand, IDC_PLAY);
    }
    return true;
}

void PlayerDialog::RestoreSettings() {
    // Missing values are written back as defaults; the values come already brought into the
    // controls' ranges and item counts (-1: no selection).
    const DialogSettings s = RestoreDialogSettings();
    SetDlgItemText(IDC_FILENAME, s.filename);
    m_volumeSlider.SetRange(-255, 0, true);
    m_volumeSlider.SetPos(s.volume);
    m_speedSlider.SetRange(-20, 0, true);
    m_speedSlider.SetTicFreq(2);
    m_speedSlider.SetPos(s.speed);
    struct Channel {
        bool on;
        int32_t& field;
        Button& box;
    };
    for (const Channel& c : {Channel{s.channelA, m_channelA, m_channelABox},
                             Channel{s.channelB, m_channelB, m_channelBBox},
                             Channel{s.channelC, m_channelC, m_channelCBox}}) {
        c.field = 1;
        if (c.on)
            c.box.SetCheck(1);
        else
            c.field = 0;
    }
    m_frequencyCombo.SetCurSel(s.frequency);
    m_outputCombo.SetCurSel(s.output);
    m_balanceACombo.SetCurSel(s.balanceA);
    m_balanceBCombo.SetCurSel(s.balanceB);
    m_balanceCCombo.SetCurSel(s.balanceC);
    session.maxpacket = s.maxpacket;
    // Each song takes it over at its start (ResetHq); the dialog shows nothing of it.
    session.quality = s.hq ? kQualityHq : kQualityDefault;
}

void PlayerDialog::SaveSettings() {
    UpdateData(true);
    DialogSettings v;
    v.filename = m_filename;
    v.volume = m_volume;
    v.speed = m_speed;
    v.channelA = m_channelA == 1;
    v.channelB = m_channelB == 1;
    v.channelC = m_channelC == 1;
    v.frequency = m_frequencyCombo.GetCurSel();
    v.output = m_outputCombo.GetCurSel();
    v.balanceA = m_balanceACombo.GetCurSel();
    v.balanceB = m_balanceBCombo.GetCurSel();
    v.balanceC = m_balanceCCombo.GetCurSel();
    ::SaveSettings(v);
}

void PlayerDialog::OnExit() {
    SaveSettings();
    OnCancel();
}

void PlayerDialog::OnSysCommand(uint32_t id, intptr_t lparam) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        AboutDialog about;
        about.DoModal();
        return;
    }
    DefaultSysCommand(id, lparam);
}
