/*
 * Builds the status line as text and draws it in place on standard error. Show formats the line
 * for the current terminal width, then under lock_ compares it with the last one and rewrites only
 * on a change. shown_ records whether a line is on the screen, so a second clear writes nothing
 * and the same line is drawn again after a clear.
 */
#include "cli/statusline.h"

#include "cli/terminal_text.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr size_t kBarWidth = 20;

size_t TerminalWidth() {
    winsize ws{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

} // namespace

std::string FormatStatusLine(const std::string& nowplaying, uint32_t percent, uint64_t seconds,
                             size_t width) {
    if (percent > 100) percent = 100;
    // Rounds down: 50 gives 10 marks and 99 gives 19, so the bar is full only at 100.
    const size_t filled = percent * kBarWidth / 100;
    char tail[64];
    std::snprintf(tail, sizeof(tail), " [%s%s] %3u%%  %llu:%02llu",
                  std::string(filled, '#').c_str(), std::string(kBarWidth - filled, '.').c_str(),
                  percent, static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    const std::string head = "Now Playing: ";
    std::string text = nowplaying;
    const size_t fixed = head.size() + std::string(tail).size();
    // At width 79 and time 1:23 the fixed parts take 13 + 34, leaving 32: a 40-byte text becomes
    // "..." and its last 29 bytes.
    const size_t room = width > fixed ? width - fixed : 0;
    if (text.size() > room) text = room > 3 ? "..." + text.substr(text.size() - (room - 3)) : "";
    std::string line = head + text + tail;
    if (line.size() > width) line.resize(width);
    return line;
}

void StatusLine::Show(const std::string& nowplaying, uint32_t percent, uint64_t seconds) {
    if (!enabled_) return;
    // One column spare: writing the last column makes some terminals wrap.
    const std::string line =
        FormatStatusLine(TerminalText(nowplaying), percent, seconds, TerminalWidth() - 1);
    std::lock_guard<std::mutex> hold(lock_);
    if (shown_ && line == last_) return;
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    shown_ = true;
    last_ = line;
}

void StatusLine::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    ClearLocked();
}

// The caller holds lock_, which is not recursive; Interrupt therefore calls this and not Clear.
void StatusLine::ClearLocked() {
    if (!shown_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    shown_ = false;
}
