// A program's resources as data: dialog templates, strings, icons (PNG bytes) and the version
// texts, looked up by ID.
#pragma once

#include <QIcon>
#include <cstdint>
#include <span>
#include <string>

#include "platform/window/dialogtemplate.h"

struct StringResource {
    int id;
    const char* text;
};

struct IconResource {
    int id;
    std::span<const unsigned char> png;
};

struct VersionResource {
    const char* fileversion; // "2, 2, 0, 1"
    const char* productversion;
    const char* companyname;
    const char* filedescription;
    const char* internalname; // the program's name: the application name by default
    const char* legalcopyright;
    const char* legaltrademarks;
    const char* originalfilename;
    const char* productname;
};

struct ResourceTable {
    std::span<const DialogTemplate* const> dialogs;
    std::span<const StringResource> strings;
    std::span<const IconResource> icons;
    const VersionResource* version;

    // The dialog template `id`, or nullptr.
    const DialogTemplate* FindDialog(int id) const;
    // The text of string `id`; "" when there is none (as an empty text loads).
    std::string LoadString(int id) const;
    // Icon `id`; a null icon when there is none or its bytes do not decode.
    QIcon LoadIcon(int id) const;
};
