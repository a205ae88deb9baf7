#include "platform/window/dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/app.h"
#include "platform/window/controls.h"

namespace {
const QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct PostedEvent : QEvent {
    PostedEvent(uint32_t m, uintptr_t w, intptr_t l)
        : QEvent(kPostedType), message(m), wparam(w), lparam(l) {}
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};

std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return files;
}

// The desktop window of a Dialog: turns keys, the close box, the context menu and posted
// events into the dialog's messages.
class DialogWindow : public QDialog {
  public:
    DialogWindow(Dialog& owner, QWidget* parent) : QDialog(parent), owner_(owner) {}

  protected:
    bool event(QEvent* e) override {
        if (e->type() == kPostedType) {
            auto* posted = static_cast<PostedEvent*>(e);
            owner_.DeliverPosted(posted->message, posted->wparam, posted->lparam);
            return true;
        }
        return QDialog::event(e);
    }

    void keyPressEvent(QKeyEvent* e) override {
        if (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
            QDialog::keyPressEvent(e);
            return;
        }
        switch (e->key()) {
        case Qt::Key_F1: // help: a command to the dialog, which passes it to the application
            owner_.SendMessage(kMsgCommand, ID_HELP);
            return;
        case Qt::Key_Escape:
            owner_.SendMessage(kMsgCommand, IDCANCEL);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // The focus is parked on the dialog while its button waits, disabled (wnd.cpp):
            // the press was meant for that button, not for IDOK.
            if (FocusParked(*this)) return;
            // Enter presses the push button that has the focus, else the default button, else
            // sends IDOK.
            if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
                button->click();
                return;
            }
            for (QPushButton* button : findChildren<QPushButton*>())
                if (button->isDefault() && button->isEnabled()) {
                    button->click();
                    return;
                }
            owner_.SendMessage(kMsgCommand, IDOK);
            return;
        }
        default:
            QDialog::keyPressEvent(e);
        }
    }

    void closeEvent(QCloseEvent* e) override {
        // The close box is the system menu's Close; the dialog ends only through EndDialog.
        e->ignore();
        owner_.SendMessage(kMsgSysCommand, SC_CLOSE);
    }

    void reject() override { owner_.SendMessage(kMsgCommand, IDCANCEL); }

    // Drops: local files only (a dragged web address is refused at the door).
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (!LocalFiles(e->mimeData()).empty()) e->acceptProposedAction();
    }

    void dropEvent(QDropEvent* e) override {
        const std::vector<std::string> files = LocalFiles(e->mimeData());
        if (files.empty()) return;
        e->acceptProposedAction();
        const DroppedFiles dropped{files.data(), files.size()};
        owner_.SendMessage(kMsgDropFiles, 0, reinterpret_cast<intptr_t>(&dropped));
    }

    void contextMenuEvent(QContextMenuEvent* e) override {
        if (!owner_.HasSystemMenu()) return;
        QMenu* menu = owner_.BuildSystemMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(e->globalPos());
    }

  private:
    Dialog& owner_;
};

// User-interface thread: the holds in force, and the dialogs with messages held back.
int holds = 0;
std::vector<Dialog*> heldback;

Qt::WindowFlags FlagsOf(const DialogTemplate& t) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (t.style & kDsCaption) flags |= Qt::WindowTitleHint;
    if (t.style & kDsSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.style & kDsMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    if (t.style & kDsAppWindow) flags = (flags & ~Qt::Dialog) | Qt::Window; // a task-bar button
    return flags;
}
} // namespace

Dialog::Dialog(const ResourceTable& resources, int templateid, Dialog* parent)
    : resources_(resources), template_(resources.FindDialog(templateid)), parent_(parent) {
    if (HasSystemMenu()) {
        systemmenu_.push_back({SC_MINIMIZE, "Mi&nimize"});
        systemmenu_.push_back({SC_CLOSE, "&Close"});
    }
}

PostedMessageHold::PostedMessageHold() {
    ++holds;
}

PostedMessageHold::~PostedMessageHold() {
    if (--holds > 0) return;
    for (Dialog* dialog : std::exchange(heldback, {}))
        dialog->PostMessage(0); // delivers what waits, from the event loop
}

bool PostedMessageHold::Active() {
    return holds > 0;
}

Dialog::~Dialog() {
    std::erase(heldback, this);
    delete window_;
}

bool Dialog::CreateWindow() {
    if (!template_) return false;
    if (window_) return true;
    window_ = new DialogWindow(*this, parent_ ? parent_->Window() : nullptr);
    const QFont font = DialogFont(template_->fontname, template_->pointsize);
    window_->setFont(font);
    base_ = BaseUnitsOf(font);
    window_->setWindowFlags(FlagsOf(*template_));
    window_->setWindowTitle(QString::fromUtf8(template_->caption));
    const QRect client = DialogToPixels(base_, 0, 0, template_->cx, template_->cy);
    window_->setFixedSize(client.size());
    PlaceOnFirstShow();
    for (const ControlTemplate& c : template_->controls) {
        QWidget* widget = CreateControl(c, base_, resources_, window_);
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && c.id != kNoControlId) {
            const int id = c.id;
            QObject::connect(button, &QAbstractButton::clicked, window_,
                             [this, id] { SendMessage(kMsgCommand, static_cast<uintptr_t>(id)); });
        }
    }
    DragAcceptFiles(acceptfiles_);
    if (OnInitDialog()) {
        // The framework's part: the first control that takes the focus starts with it.
        for (QWidget* w : window_->findChildren<QWidget*>())
            if (w->focusPolicy() & Qt::TabFocus && w->isEnabled()) {
                w->setFocus();
                break;
            }
    }
    return true;
}

intptr_t Dialog::DoModal() {
    ended_ = false;
    if (!CreateWindow()) return -1;
    // tools/screenshot.sh: OVIX_SCREENSHOT=file grabs the main window once it is shown into a
    // PNG and ends the dialog (with IDCANCEL, but without running its handlers).
    const char* shot = std::getenv("OVIX_SCREENSHOT");
    if (shot && *shot && CurrentApp() && CurrentApp()->m_pMainWnd == this) {
        const QString file = QString::fromLocal8Bit(shot);
        QTimer::singleShot(0, window_, [this, file] {
            window_->grab().save(file, "PNG");
            EndDialog(IDCANCEL);
        });
    }
    if (!ended_) {
        if (CurrentApp() && CurrentApp()->m_pMainWnd == this) {
            // The main dialog has no owner to disable: run as a modal window it would block
            // every other top-level window, the ownerless boxes of the playback side included,
            // while they are up. Its own loop leaves them and the dialog usable side by side.
            QEventLoop loop;
            QObject::connect(window_, &QDialog::finished, &loop, &QEventLoop::quit);
            window_->show();
            if (!ended_) loop.exec();
        } else {
            window_->exec();
        }
    }
    window_->hide();
    return result_;
}

void Dialog::PlaceOnFirstShow() {
    // Centred on the owner, else on the screen: a window the program never moved would open
    // at the screen's corner, and so would a box it owns that comes before it is first shown.
    const QWidget* owner = parent_ ? parent_->Window() : nullptr;
    if (!owner && CurrentApp() && CurrentApp()->m_pMainWnd && CurrentApp()->m_pMainWnd != this)
        owner = CurrentApp()->m_pMainWnd->Window();
    QRect area;
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen* screen = window_->screen())
        area = screen->availableGeometry();
    if (area.isValid()) window_->move(area.center() - window_->rect().center());
}

bool Dialog::Create() {
    ended_ = false;
    if (!CreateWindow()) return false;
    if (!ended_) window_->show();
    return true;
}

void Dialog::EndDialog(intptr_t result) {
    result_ = result;
    ended_ = true;
    if (window_) window_->done(static_cast<int>(result));
}

bool Dialog::UpdateData(bool saveandvalidate) {
    DataExchange dx{*this, saveandvalidate};
    DoDataExchange(dx);
    return true;
}

Wnd Dialog::GetDlgItem(int id) const {
    if (!window_ || id == kNoControlId) return Wnd();
    // A control found before, while it is still this window's own and keeps its ID.
    if (const auto it = items_.find(id); it != items_.end()) {
        QWidget* w = it->second.data();
        if (w && w->parentWidget() == window_ && Wnd(w).GetDlgCtrlID() == id) return Wnd(w);
    }
    for (QWidget* w : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (Wnd(w).GetDlgCtrlID() == id) {
            items_[id] = w;
            return Wnd(w);
        }
    return Wnd();
}

intptr_t Dialog::SendMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    intptr_t result = 0;
    OnMessage(message, wparam, lparam, result);
    return result;
}

void Dialog::PostMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (window_) QCoreApplication::postEvent(window_, new PostedEvent(message, wparam, lparam));
}

void Dialog::DeliverPosted(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (posteddepth_ > 0 || PostedMessageHold::Active()) {
        if (message != 0) deferred_.push_back({message, wparam, lparam});
        if (posteddepth_ == 0 &&
            std::find(heldback.begin(), heldback.end(), this) == heldback.end())
            heldback.push_back(this);
        return;
    }
    // Behind those held back: a message posted before a hold ended may arrive before the
    // event that delivers them.
    if (message != 0) deferred_.push_back({message, wparam, lparam});
    ++posteddepth_;
    while (!deferred_.empty()) {
        const Posted next = deferred_.front();
        deferred_.pop_front();
        SendMessage(next.message, next.wparam, next.lparam);
    }
    --posteddepth_;
}

void Dialog::DragAcceptFiles(bool accept) {
    acceptfiles_ = accept;
    if (!window_) return;
    window_->setAcceptDrops(accept);
    // A file dropped on the file field is the dialog's too, not text to insert there.
    for (QWidget* child : window_->findChildren<QWidget*>())
        child->setAcceptDrops(!accept && qobject_cast<QLineEdit*>(child));
}

void Dialog::SetIcon(const QIcon& icon, bool) {
    icon_ = icon;
    if (window_) window_->setWindowIcon(icon);
}

bool Dialog::HasSystemMenu() const {
    return template_ && (template_->style & kDsSysMenu);
}

QMenu* Dialog::BuildSystemMenu() {
    auto* menu = new QMenu(window_);
    for (const SystemMenuItem& item : systemmenu_) {
        if (item.id == 0 && item.text.empty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.text));
        const uint32_t id = item.id;
        QObject::connect(action, &QAction::triggered, window_,
                         [this, id] { SendMessage(kMsgSysCommand, id); });
    }
    return menu;
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

bool Dialog::OnMessage(uint32_t message, uintptr_t wparam, intptr_t, intptr_t& result) {
    result = 0;
    if (message == kMsgCommand && (wparam & 0xFFFF) == IDOK) {
        OnOK();
        return true;
    }
    if (message == kMsgCommand && (wparam & 0xFFFF) == IDCANCEL) {
        OnCancel();
        return true;
    }
    if (message == kMsgSysCommand) {
        DefaultSysCommand(static_cast<uint32_t>(wparam), 0);
        return true;
    }
    // Commands no window takes go on to the application's map (ID_HELP).
    if (message == kMsgCommand && CurrentApp())
        return CurrentApp()->OnCommand(static_cast<int>(wparam & 0xFFFF));
    return false;
}

void Dialog::OnOK() {
    UpdateData(true);
    EndDialog(IDOK);
}

void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void Dialog::DefaultSysCommand(uint32_t id, intptr_t) {
    switch (id & 0xFFF0) {
    case SC_CLOSE:
        SendMessage(kMsgCommand, IDCANCEL);
        break;
    case SC_MINIMIZE:
        if (window_) window_->showMinimized();
        break;
    default:
        break;
    }
}
