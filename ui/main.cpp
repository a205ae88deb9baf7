#include "ui/playerapp.h"

// The one application object, constructed before main.
PlayerApp theApp;

int main(int argc, char** argv) {
    return theApp.Run(argc, argv);
}
