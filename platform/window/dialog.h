// A dialog made from a template: its controls by ID, a message map (OnMessage), data exchange
// (UpdateData, DoDataExchange) and the modal run (DoModal, EndDialog).
#pragma once

#include <QIcon>
#include <QPointer>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/window/dataexchange.h"
#include "platform/window/dialogtemplate.h"
#include "platform/window/dialogunits.h"
#include "platform/window/messages.h"
#include "platform/window/resources.h"
#include "platform/window/wnd.h"

class QDialog;
class QMenu;

// The dialog's system menu. This desktop gives windows no menu of their own, so it is shown as
// the dialog's context (right-click) menu; a chosen item sends kMsgSysCommand with its ID.
struct SystemMenuItem {
    uint32_t id = 0; // 0 with an empty text: a separator
    std::string text;
};

// While a hold is in force (user-interface thread), posted messages wait: a box that another
// thread waits for is up, and a handler such as the buffer-done step could otherwise wait
// for that thread under the box's loop, where the box can no longer be closed. Holds nest;
// the messages held back are delivered, in order, once the last one ends.
class PostedMessageHold {
  public:
    PostedMessageHold();
    ~PostedMessageHold();
    PostedMessageHold(const PostedMessageHold&) = delete;
    PostedMessageHold& operator=(const PostedMessageHold&) = delete;
    static bool Active();
};

class Dialog {
  public:
    // The dialog of template `templateid` in `resources`, owned by `parent` (nullptr: none).
    Dialog(const ResourceTable& resources, int templateid, Dialog* parent = nullptr);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Creates the window, runs OnInitDialog, shows it and runs it until EndDialog; gives
    // EndDialog's result (-1 when the template is missing). The window stays, hidden, until the
    // dialog object goes, so messages posted to it while the program winds down still arrive.
    intptr_t DoModal();
    // Creates the window, runs OnInitDialog and shows it without a modal loop (embedding,
    // tests); false when the template is missing.
    bool Create();
    // Ends the dialog with `result`: hides it and ends DoModal's loop.
    void EndDialog(intptr_t result);
    bool IsEnded() const { return ended_; }
    intptr_t Result() const { return result_; }

    // true: reads every control into the fields; false: writes the fields to the controls.
    bool UpdateData(bool saveandvalidate = true);

    // The control `id`; an empty handle when the dialog has none.
    Wnd GetDlgItem(int id) const;
    void SetDlgItemText(int id, const std::string& text) { GetDlgItem(id).SetWindowText(text); }

    // Runs the message through the dialog's map now (user-interface thread).
    intptr_t SendMessage(uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);
    // Queues the message for the user-interface thread; callable from any thread while the
    // dialog object exists. A posted message is never handled inside the handler of another
    // posted one (a box shown there runs a nested loop): it waits until that one has returned.
    void PostMessage(uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);

    // Whether the window takes files dropped on it (as kMsgDropFiles); off by default.
    void DragAcceptFiles(bool accept = true);

    // The icon shown in the title bar and task bar (big and small are one image here).
    void SetIcon(const QIcon& icon, bool big);
    QIcon GetIcon() const { return icon_; }

    // Whether the template asks for a system menu, and that menu.
    bool HasSystemMenu() const;
    std::vector<SystemMenuItem>& GetSystemMenu() { return systemmenu_; }
    // A new popup of the system menu (owned by the dialog's window), as the context menu shows it.
    QMenu* BuildSystemMenu();

    const DialogTemplate* Template() const { return template_; }
    const ResourceTable& Resources() const { return resources_; }
    const DialogBaseUnits& BaseUnits() const { return base_; }
    // The dialog's window; nullptr before Create or DoModal.
    QDialog* Window() const { return window_; }

    // Called by the window for its posted messages (message 0: only deliver those waiting).
    void DeliverPosted(uint32_t message, uintptr_t wparam, intptr_t lparam);

  protected:
    // Default: writes the fields to the controls (UpdateData(false)); true lets the framework
    // set the focus.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange& dx);
    // The message map: a derived class routes through its table and passes the rest here.
    // The base takes IDOK (OnOK), IDCANCEL (OnCancel) and system commands (DefaultSysCommand);
    // other commands go to the application object (F1 sends ID_HELP).
    virtual bool OnMessage(uint32_t message, uintptr_t wparam, intptr_t lparam, intptr_t& result);
    // Reads the controls (UpdateData(true)), then ends with IDOK.
    virtual void OnOK();
    // Ends with IDCANCEL.
    virtual void OnCancel();
    // Close sends IDCANCEL, Minimise minimises; others are ignored.
    void DefaultSysCommand(uint32_t id, intptr_t lparam);

  private:
    bool CreateWindow();
    void PlaceOnFirstShow();

    const ResourceTable& resources_;
    const DialogTemplate* template_;
    Dialog* parent_;
    QDialog* window_ = nullptr;
    // GetDlgItem's finds: data exchange looks every control up by ID at every message.
    mutable std::unordered_map<int, QPointer<QWidget>> items_;
    DialogBaseUnits base_;
    QIcon icon_;
    std::vector<SystemMenuItem> systemmenu_;
    bool acceptfiles_ = false;
    intptr_t result_ = 0;
    bool ended_ = false;
    int posteddepth_ = 0;
    struct Posted {
        uint32_t message;
        uintptr_t wparam;
        intptr_t lparam;
    };
    std::deque<Posted> deferred_;
};
