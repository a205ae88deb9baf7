#include "cli/boxwatch.h"

#include "cli/terminal_text.h"

namespace {

// The boxes whose text says the output could not be had at all.
bool IsDeviceFailure(const std::string& text) {
    return text == "couldn't open wave device" || text == "your device doesn't support it";
}

// Boxes after which the song still plays: the VTX player unpacks in process when tarnok
// cannot help. Every other box of the playback side means a file was not (fully) played.
constexpr const char* kNoticePrefixes[] = {
    "couldn't start tarnok.exe",
    "Couldn't open the uncompressed file",
};

} // namespace

bool IsPlaybackNotice(const std::string& text) {
    for (const char* prefix : kNoticePrefixes)
        if (text.rfind(prefix, 0) == 0) return true;
    return false;
}

BoxWatch::BoxWatch(StatusLine& status) {
    SetBoxPresenter([this, &status](const MessageBoxRequest& box) {
        // File names and playlist lines reach the terminal escaped.
        MessageBoxRequest shown = box;
        shown.text = TerminalText(box.text, true);
        shown.caption = TerminalText(box.caption, true);
        status.Interrupt([&] { ConsoleBoxPresenter(shown); });
        if (IsDeviceFailure(box.text)) nodevice_ = true;
        if (!IsPlaybackNotice(box.text)) ++count_;
    });
}

BoxWatch::~BoxWatch() {
    SetBoxPresenter(nullptr);
}
