// F1's help: the manual page, or the README's usage section, in the desktop's viewer.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Where help is found, best first: the installed manual page ("man:ovix(1)", from
// PROGRAMDIR/../share/man/man1), the installed README's usage section
// (PROGRAMDIR/../share/doc/ovix/README.md#using-it), `sourcereadme`'s usage section (a program
// run from its build folder). An empty URL when none exists.
QUrl HelpUrl(const QString& programdir, const QString& sourcereadme);

// Opens HelpUrl for this program; when there is none, or no viewer takes it (xdg-open fails,
// which is known only once it has ended), the dialog's box says where the help is.
void OpenHelp();

// Tests: the opener in place of QDesktopServices::openUrl (nullptr: back to it). It gives
// whether a viewer took the URL.
void SetHelpOpener(std::function<bool(const QUrl&)> opener);
