#include "platform/process/stdfds.h"
#include "ui/playerapp.h"

// The one application object, constructed before main.
PlayerApp theApp;

int main(int argc, char** argv) {
    EnsureStandardDescriptors(); // before any file opens: none may become stdout or stderr
    return theApp.Run(argc, argv);
}
