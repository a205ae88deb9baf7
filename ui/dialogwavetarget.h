// The dialog as the wave device's message receiver (callbackwindow): each finished buffer
// becomes a kMsgWaveDone posted to the dialog, handled on the user-interface thread.
#pragma once

#include "platform/audio/wave_device.h"
#include "platform/window/dialog.h"

class DialogWaveTarget final : public WaveTarget {
  public:
    explicit DialogWaveTarget(Dialog& dialog) : dialog_(dialog) {}
    // Any thread (the device's). wparam carries the finished header (nullptr for the engine's
    // own message after a failed open), so the dialog can tell a stale message.
    void PostWaveDone(WaveHeader* header) override {
        dialog_.PostMessage(kMsgWaveDone, reinterpret_cast<uintptr_t>(header));
    }

  private:
    Dialog& dialog_;
};
