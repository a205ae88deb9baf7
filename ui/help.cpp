#include "ui/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include "platform/msgbox/msgbox.h"

namespace {
std::function<bool(const QUrl&)> opener; // user-interface thread

QUrl UsageOf(const QString& readme) {
    QUrl url = QUrl::fromLocalFile(QFileInfo(readme).absoluteFilePath());
    url.setFragment(QStringLiteral("using-it"));
    return url;
}
} // namespace

QUrl HelpUrl(const QString& programdir, const QString& sourcereadme) {
    const QDir prefix(programdir + QStringLiteral("/.."));
    for (const char* page : {"share/man/man1/ovix.1", "share/man/man1/ovix.1.gz"})
        if (QFileInfo::exists(prefix.filePath(QString::fromLatin1(page))))
            return QUrl(QStringLiteral("man:ovix(1)"));
    const QString readme = prefix.filePath(QStringLiteral("share/doc/ovix/README.md"));
    if (QFileInfo::exists(readme)) return UsageOf(readme);
    if (!sourcereadme.isEmpty() && QFileInfo::exists(sourcereadme)) return UsageOf(sourcereadme);
    return {};
}

void OpenHelp() {
    const QUrl url =
        HelpUrl(QCoreApplication::applicationDirPath(), QString::fromUtf8(OVIX_SOURCE_README));
    const bool opened = url.isValid() && (opener ? opener(url) : QDesktopServices::openUrl(url));
    if (!opened)
        ShowMessageBox("No help could be shown. Run \"man ovix\", or see the README's \"Using "
                       "it\".",
                       nullptr, BoxIcon::None, BoxOwner::Dialog);
}

void SetHelpOpener(std::function<bool(const QUrl&)> o) {
    opener = std::move(o);
}
