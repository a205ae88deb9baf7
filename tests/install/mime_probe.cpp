// Prints the file type Qt's MIME database gives each file named, one per line: the lookup the
// desktop player's own file dialog uses.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QMimeDatabase db;
    QTextStream out(stdout);
    for (int i = 1; i < argc; ++i)
        out << db.mimeTypeForFile(QString::fromLocal8Bit(argv[i])).name() << '\n';
    return 0;
}
