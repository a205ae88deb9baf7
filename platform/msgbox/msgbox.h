// The one call the program uses for its message boxes: a text, a caption (nullptr: the
// system's default caption), an icon, OK as the only button. Callable from any thread; the
// caller waits until the box has been dismissed (or the presenter has taken it), as on Windows.
// The program installs a presenter: console (a line on stderr), recording (tests), desktop.
#pragma once

#include <functional>
#include <string>

enum class BoxIcon { None, Warning, Error, Information };

// Who owns the box: the playback side's boxes have no owner window, the dialog's carry the
// application's name as caption.
enum class BoxOwner { None, Dialog };

struct MessageBoxRequest {
    std::string text;
    std::string caption; // empty with hascaption false: the default caption
    bool hascaption = false;
    BoxIcon icon = BoxIcon::None;
    BoxOwner owner = BoxOwner::None;
};

using BoxPresenter = std::function<void(const MessageBoxRequest&)>;

// Shows a box and returns when it has been dismissed.
void ShowMessageBox(const char* text, const char* caption, BoxIcon icon,
                    BoxOwner owner = BoxOwner::None);

// Installs the presenter (thread-safe); nullptr restores the console presenter.
void SetBoxPresenter(BoxPresenter presenter);

// The console presenter: "caption: text" (or just the text) as one line on stderr.
void ConsoleBoxPresenter(const MessageBoxRequest& box);
