#include "platform/window/dialogunits.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace {
// "MS Sans Serif" is not installed here; DejaVu Sans (fonts-dejavu-core) is pinned so that the
// layout is the same on every machine the program is built on.
constexpr const char* kPinnedFace = "DejaVu Sans";
} // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // (width / 26 + 1) / 2: the average of the 52 letters, rounded half up.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QFont DialogFont(const char* facename, int pointsize) {
    const QString face = QString::fromLatin1(facename);
    QFont font(QFontDatabase::hasFamily(face) ? face : QString::fromLatin1(kPinnedFace));
    font.setPointSize(pointsize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QRect DialogToPixels(const DialogBaseUnits& base, int x, int y, int cx, int cy) {
    return {x * base.x / 4, y * base.y / 8, cx * base.x / 4, cy * base.y / 8};
}
