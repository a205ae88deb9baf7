#include "platform/window/app.h"

#include <QApplication>
#include <QDialog>

#include <cstdio>
#include <cstdlib>

#include "platform/window/boxpresenter.h"
#include "platform/window/dialog.h"

namespace {
WinApp* currentapp = nullptr;

// While the application object is made: a platform that cannot start (no display) is a fatal
// message of Qt's, which would abort; it becomes that message and exit status 1.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        const QByteArray line = qFormatLogMessage(type, context, text).toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
        return;
    }
    std::fprintf(stderr, "ovix: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

std::vector<std::string>& Arguments() {
    static std::vector<std::string> arguments;
    return arguments;
}
} // namespace

WinApp::WinApp(const ResourceTable& resources, const char* appname) : resources_(resources) {
    if (appname)
        appname_ = appname;
    else if (resources.version && resources.version->internalname)
        appname_ = resources.version->internalname;
    currentapp = this;
}

WinApp::~WinApp() {
    if (currentapp == this) currentapp = nullptr;
}

int WinApp::Run(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    SetProgramArguments(std::move(arguments));
    const QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    QApplication::setApplicationName(QString::fromStdString(appname_));
    if (const VersionResource* v = resources_.version) {
        QApplication::setOrganizationName(QString::fromUtf8(v->companyname));
        // No display name: the desktop would add it to every window's title ("Ovix — Ovix
        // Music Player"), and each window's title is exactly its caption.
        QApplication::setApplicationVersion(QString::fromUtf8(v->productversion));
    }
    InstallDesktopBoxPresenter(
        appname_, [this]() -> QWidget* { return m_pMainWnd ? m_pMainWnd->Window() : nullptr; });
    int status = 0;
    if (InitInstance()) status = QApplication::exec();
    // Boxes asked for after this point go to the console: there is no window left to own them.
    RemoveDesktopBoxPresenter();
    m_pMainWnd = nullptr;
    return status;
}

bool WinApp::OnCommand(int id) {
    if (id == ID_HELP) {
        OnHelp();
        return true;
    }
    return false;
}

WinApp* CurrentApp() {
    return currentapp;
}

const std::vector<std::string>& ProgramArguments() {
    return Arguments();
}

void SetProgramArguments(std::vector<std::string> arguments) {
    Arguments() = std::move(arguments);
}
