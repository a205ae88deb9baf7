// A presenter for tests: records every box shown (from any thread) and returns at once.
#pragma once

#include "platform/msgbox/msgbox.h"

#include <mutex>
#include <vector>

class RecordingBoxPresenter {
  public:
    // Installs itself as the presenter; the destructor restores the console presenter.
    RecordingBoxPresenter();
    ~RecordingBoxPresenter();
    RecordingBoxPresenter(const RecordingBoxPresenter&) = delete;
    RecordingBoxPresenter& operator=(const RecordingBoxPresenter&) = delete;

    // The boxes shown so far, in order (a copy).
    std::vector<MessageBoxRequest> Boxes() const;
    // Just their texts, in order.
    std::vector<std::string> Texts() const;
    void Clear();

  private:
    void Record(const MessageBoxRequest& box);
    mutable std::mutex mutex_;
    std::vector<MessageBoxRequest> boxes_;
};
