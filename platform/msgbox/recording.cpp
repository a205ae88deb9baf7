/*
 * Stands in for the visible message box in tests: ShowMessageBox calls the installed lambda, which
 * stores a copy of the request under the mutex, and the test reads copies back.
 */
#include "platform/msgbox/recording.h"

RecordingBoxPresenter::RecordingBoxPresenter() {
    SetBoxPresenter([this](const MessageBoxRequest& box) { Record(box); });
}

RecordingBoxPresenter::~RecordingBoxPresenter() {
    // Puts the console presenter back, whichever presenter was installed before or since.
    SetBoxPresenter(nullptr);
}

void RecordingBoxPresenter::Record(const MessageBoxRequest& box) {
    std::lock_guard lock(mutex_);
    boxes_.push_back(box);
}

std::vector<MessageBoxRequest> RecordingBoxPresenter::Boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

std::vector<std::string> RecordingBoxPresenter::Texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes_)
        texts.push_back(box.text);
    return texts;
}

void RecordingBoxPresenter::Clear() {
    std::lock_guard lock(mutex_);
    boxes_.clear();
}
