// The application object: one per program, constructed statically; Run creates the desktop
// application, installs the desktop message boxes and calls InitInstance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/messages.h"
#include "platform/window/resources.h"

class Dialog;

class WinApp {
  public:
    // Without a name the application is named by the program's internal name in the version
    // resource ("Ovix"): the program file here is lower-case "ovix", so its base name would not
    // be the name the program shows.
    explicit WinApp(const ResourceTable& resources, const char* appname = nullptr);
    virtual ~WinApp();
    WinApp(const WinApp&) = delete;
    WinApp& operator=(const WinApp&) = delete;

    // The program's entry: records the arguments, creates the desktop application and calls
    // InitInstance; false from it ends the program at once with status 0, true runs the event
    // loop until the application quits.
    int Run(int argc, char** argv);

    // The application's name, the caption of the dialog's own message boxes.
    const std::string& AppName() const { return appname_; }
    const ResourceTable& Resources() const { return resources_; }
    // The main window (the dialog run by InitInstance); nullptr outside its run.
    Dialog* m_pMainWnd = nullptr;

    // The message map: ID_HELP goes to OnHelp.
    virtual bool OnCommand(int id);
    // F1's help: nothing here; the program's application object shows its own.
    virtual void OnHelp() {}

  protected:
    virtual bool InitInstance() = 0;

  private:
    const ResourceTable& resources_;
    std::string appname_;
};

// The one application object, or nullptr.
WinApp* CurrentApp();

// The program's arguments after its own path (the command line's place here); set by Run.
const std::vector<std::string>& ProgramArguments();
void SetProgramArguments(std::vector<std::string> arguments);
