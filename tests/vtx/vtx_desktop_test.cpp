// Exit during the wait for tarnok, in the desktop player as the program runs it: the
// application object's run, the dialog modal, a song from the command line, the Exit button.
#include "platform/window/app.h"
#include "platform/window/boxpresenter.h"
#include "platform/window/dialog.h"
#include "platform/window/messages.h"
#include "platform/window/wnd.h"
#include "ui/playerapp.h"
#include "vtx_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

class VtxDesktop : public VtxTest {};

// Run blocks this thread in the modal dialog, so a second thread waits for tarnok's pid file and
// then queues the click on Exit.
TEST_F(VtxDesktop, ExitDuringTheWaitForTarnokEndsItAtOnceWithoutABox) {
    const fs::path tmp = dir_ / "tmp", config = dir_ / "config", pidfile = dir_ / "tarnok.pid";
    fs::create_directories(tmp);
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    // A temporary folder of its own, so that finding it empty at the end shows the player left
    // nothing behind.
    setenv("TMPDIR", tmp.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("OVIX_AUDIO_DEVICE", "null", 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    vtxexchangehooks.pollms = 1000; // as the program has it: the ten polls would take 10 s
    // The pid is written under another name and then renamed, so the file is complete once it
    // appears. exec lets sleep take over the shell's pid, which keeps the recorded one valid.
    vtxexchangehooks.program =
        WriteScript("tarnok", "echo $$ > '" + pidfile.string() + ".tmp'; mv '" + pidfile.string() +
                                  ".tmp' '" + pidfile.string() + "'; exec sleep 600");
    VtxFixture fixture;
    fixture.unpacked =
        RegisterData(50, [](uint32_t r, uint32_t f) { return static_cast<uint8_t>(r + f); });
    std::string song = WriteFile("song.vtx", VtxFile(fixture));

    SetBoxShownObserver([this](QMessageBox& box, const MessageBoxRequest& request) {
        {
            std::lock_guard<std::mutex> guard(boxlock_);
            boxes_.push_back(request.text);
        }
        // Closes the box, which would otherwise keep the modal run from ending.
        box.button(QMessageBox::Ok)->click();
    });
    // Once tarnok runs, Exit is clicked on the dialog's own thread.
    std::thread user([&pidfile] {
        // Gives up after 20000 sleeps of 1 ms, at least 20 s, and clicks Exit anyway so that Run
        // can return.
        for (int i = 0; i < 20000 && !fs::exists(pidfile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Widgets may only be touched on the application's thread, so the click is queued to it.
        QMetaObject::invokeMethod(
            qApp,
            [] {
                Dialog* dialog = CurrentApp() != nullptr ? CurrentApp()->m_pMainWnd : nullptr;
                if (dialog == nullptr) return;
                auto* exitbutton =
                    qobject_cast<QAbstractButton*>(dialog->GetDlgItem(IDCANCEL).Widget());
                if (exitbutton != nullptr) exitbutton->click();
            },
            Qt::QueuedConnection);
    });
    PlayerApp app;
    char name[] = "ovix";
    char* argv[] = {name, song.data(), nullptr};
    EXPECT_EQ(app.Run(2, argv), 0);
    user.join();
    // The observer captures this fixture and must not outlive it.
    SetBoxShownObserver(nullptr);

    std::ifstream in(pidfile);
    pid_t tarnok = -1;
    ASSERT_TRUE(in >> tarnok);
    EXPECT_EQ(vtxexchangehooks.lastpolls, 0) << "the wait ran on after Exit";
    EXPECT_TRUE(Texts().empty()) << Texts().front();
    EXPECT_TRUE(fs::is_empty(tmp));
    // Signal 0 only asks whether the process exists. An ended but unreaped child still counts, so
    // the player must also have waited for it.
    EXPECT_NE(kill(tarnok, 0), 0) << "tarnok outlived the player";
    unsetenv("TMPDIR");
    unsetenv("OVIX_AUDIO_DEVICE");
}

} // namespace
