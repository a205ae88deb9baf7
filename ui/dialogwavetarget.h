// The dialog as the wave device's message receiver (callbackwindow): each finished buffer
// becomes a kMsgWaveDone posted to the dialog, handled on the user-interface thread.
#pragma once

#include "platform/audio/wave_device.h"
#include "platform/window/dialog.h"

class DialogWaveTarget final : public WaveTarget {
  public:
    explicit DialogWaveTarget(Dialog& dialog) : dialog_(dialog) {}
    // Any thread (the device's). Both parameters of the message are unused by the dialog.
    void PostWaveDone(WaveHeader*) override { dialog_.PostMessage(kMsgWaveDone); }

  private:
    Dialog& dialog_;
};
