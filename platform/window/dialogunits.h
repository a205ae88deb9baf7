// Dialog units to pixels, from the dialog font's metrics: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
#pragma once

#include <QFont>
#include <QRect>

struct DialogBaseUnits {
    int x = 0; // average width of "A".."Z" "a".."z", pixels, rounded
    int y = 0; // font height (ascent + descent), pixels
};

// The base units of `font` as the dialog manager takes them.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// The dialog font: the template's face, or the pinned desktop face when that face is not
// installed, at the template's point size.
QFont DialogFont(const char* facename, int pointsize);

// x pixels = x * base.x / 4, y pixels = y * base.y / 8, truncated like the dialog manager.
QRect DialogToPixels(const DialogBaseUnits& base, int x, int y, int cx, int cy);
