#include "ui/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/msgbox/msgbox.h"

namespace {
std::function<bool(const QUrl&)> opener; // user-interface thread

QUrl UsageOf(const QString& readme) {
    QUrl url = QUrl::fromLocalFile(QFileInfo(readme).absoluteFilePath());
    url.setFragment(QStringLiteral("using-it"));
    return url;
}

void ShowNoHelp() {
    ShowMessageBox("No help could be shown. Run \"man ovix\", or see the README's \"Using it\".",
                   nullptr, BoxIcon::None, BoxOwner::Dialog);
}

// The desktop's opener, xdg-open, as QDesktopServices runs it here, but awaited: one that finds
// no viewer (status 3 on a desktop without one) says so only by its status, which
// QDesktopServices never reads, so F1 would do nothing at all. A failure then gets the box,
// from the event loop. The process is not parented: a viewer that xdg-open waits for outlives
// the program instead of being killed with it. Without xdg-open, QDesktopServices decides.
bool OpenWithDesktop(const QUrl& url) {
    const QString xdgopen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgopen.isEmpty()) return QDesktopServices::openUrl(url);
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process](QProcess::ProcessError e) {
                         if (e != QProcess::FailedToStart) return;
                         process->deleteLater();
                         ShowNoHelp();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process](int status, QProcess::ExitStatus how) {
                         process->deleteLater();
                         if (how != QProcess::NormalExit || status != 0) ShowNoHelp();
                     });
    process->start(xdgopen, {url.toString(QUrl::FullyEncoded)});
    return true;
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
    const bool opened = url.isValid() && (opener ? opener(url) : OpenWithDesktop(url));
    if (!opened) ShowNoHelp();
}

void SetHelpOpener(std::function<bool(const QUrl&)> o) {
    opener = std::move(o);
}
