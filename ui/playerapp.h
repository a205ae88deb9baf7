// The application object: runs the main dialog modally for the whole run.
#pragma once

#include "platform/window/app.h"

class PlayerApp : public WinApp {
  public:
    PlayerApp();
    ~PlayerApp() override;

    // F1: the manual page or the README's usage section (ui/help.h).
    void OnHelp() override;

  protected:
    // Runs PlayerDialog (with its media controls on the session bus, ui/mpris.h); when it ends,
    // stops a running song and waits for its thread. false: the program ends without an event loop
    // of its own.
    bool InitInstance() override;
};
