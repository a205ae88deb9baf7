/*
 * Looks resources up by walking the table's spans from the front, so the first entry with a
 * matching ID wins; an icon's PNG bytes are decoded anew at each call that finds it.
 */
#include "platform/window/resources.h"

#include <QPixmap>

const DialogTemplate* ResourceTable::FindDialog(int id) const {
    for (const DialogTemplate* dialog : dialogs)
        if (dialog->id == id) return dialog;
    return nullptr;
}

std::string ResourceTable::LoadString(int id) const {
    for (const StringResource& s : strings)
        if (s.id == id) return s.text;
    return {};
}

QIcon ResourceTable::LoadIcon(int id) const {
    for (const IconResource& icon : icons) {
        if (icon.id != id) continue;
        QPixmap pixmap;
        if (!pixmap.loadFromData(icon.png.data(), static_cast<uint>(icon.png.size()), "PNG"))
            return {};
        return QIcon(pixmap);
    }
    return {};
}
