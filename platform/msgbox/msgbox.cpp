#include "platform/msgbox/msgbox.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace {
std::mutex presentermutex;
std::shared_ptr<const BoxPresenter> presenter;
} // namespace

void ConsoleBoxPresenter(const MessageBoxRequest& box) {
    // One line per box; an embedded newline (as in some of the program's texts) stays as is.
    if (box.hascaption && !box.caption.empty())
        std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
    else
        std::fprintf(stderr, "%s\n", box.text.c_str());
    std::fflush(stderr);
}

void SetBoxPresenter(BoxPresenter p) {
    std::lock_guard lock(presentermutex);
    presenter = p ? std::make_shared<const BoxPresenter>(std::move(p)) : nullptr;
}

void ShowMessageBox(const char* text, const char* caption, BoxIcon icon, BoxOwner owner) {
    MessageBoxRequest box;
    box.text = text ? text : "";
    box.hascaption = caption != nullptr;
    box.caption = caption ? caption : "";
    box.icon = icon;
    box.owner = owner;
    std::shared_ptr<const BoxPresenter> current;
    {
        std::lock_guard lock(presentermutex);
        current = presenter;
    }
    // The presenter runs outside the lock: a desktop presenter blocks until the user answers.
    if (current)
        (*current)(box);
    else
        ConsoleBoxPresenter(box);
}
