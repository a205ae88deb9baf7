// A PlayerDialog that records the commands and system commands routed to it; the recorded
// ones in `swallow` are kept from their handlers.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "ui/playerdialog.h"

class ProbeDialog : public PlayerDialog {
  public:
    std::vector<std::pair<uint32_t, uintptr_t>> seen; // message, wparam
    std::set<std::pair<uint32_t, uintptr_t>> swallow;

  protected:
    bool OnMessage(uint32_t message, uintptr_t wparam, intptr_t lparam, intptr_t& result) override {
        if (message == kMsgCommand || message == kMsgSysCommand) seen.emplace_back(message, wparam);
        if (swallow.count({message, wparam})) return true;
        return PlayerDialog::OnMessage(message, wparam, lparam, result);
    }
};
