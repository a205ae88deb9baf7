// The About box (template 100): no fields and an empty map, so OK and Escape end it through
// the framework's OnOK and OnCancel.
#pragma once

#include "platform/window/dialog.h"

class AboutDialog : public Dialog {
  public:
    AboutDialog();

  protected:
    void DoDataExchange(DataExchange& dx) override;
};
