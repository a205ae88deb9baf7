// Browse and Info.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QTreeView>
#include <algorithm>
#include <cstring>

#include "players/song.h"
#include "ui/playerdialog.h"

namespace {
// The open-file filter block: one description, one pattern list, then the zeros that end
// the list.
constexpr char kFilter[50] = "Spectrum files\0*.psg;*.vtx;*.azx;*.pl;*.pls;*.ym";

// The block's pairs as this desktop's filters: "Spectrum files (*.psg *.vtx ...)".
QStringList FilterList(const char (&block)[50]) {
    QStringList filters;
    size_t at = 0;
    while (at < sizeof block && block[at] != '\0') {
        const QString description = QString::fromLatin1(block + at);
        at += std::strlen(block + at) + 1;
        if (at >= sizeof block) break;
        const QString patterns = QString::fromLatin1(block + at);
        at += std::strlen(block + at) + 1;
        filters << description + " (" + patterns.split(';').join(' ') + ")";
    }
    return filters;
}

// Where the dialog opens: the folder the text names, or the folder of the file it names
// (the text is usually the last song's full path); else the current folder.
QString InitialFolder(const std::string& text) {
    const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(text)));
    if (text.empty()) return QDir::currentPath();
    if (info.isDir()) return info.absoluteFilePath();
    if (info.absoluteDir().exists()) return info.absolutePath();
    return QDir::currentPath();
}

// Opens the list at a size that shows the Size, Type and Date columns whole: each is sized to
// its contents once the folder is read, the name column takes the rest of a list that is
// wide enough for a long name besides them.
void SizeForDetails(QFileDialog& dialog) {
    const QFontMetrics metrics(dialog.font());
    dialog.resize(dialog.sizeHint().expandedTo(
        QSize(metrics.averageCharWidth() * 120, metrics.lineSpacing() * 28)));
    auto* list = dialog.findChild<QTreeView*>();
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!list || !model) return;
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, list, [list, header] {
        const QAbstractItemView* view = list; // QTreeView hides its override
        for (int column = 1; column < header->count(); ++column)
            header->resizeSection(
                column, std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column)));
    });
}
} // namespace

void PlayerDialog::OnBrowse() {
    UpdateData(true);
    // No parent window. Any name may be typed (Play checks it); the widgets are this program's
    // own rather than the desktop's, so the dialog looks and behaves the same everywhere.
    QFileDialog dialog(nullptr, QString(), InitialFolder(m_filename));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(FilterList(kFilter));
    SizeForDetails(dialog);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_filename = QFile::encodeName(QDir::toNativeSeparators(dialog.selectedFiles().first()))
                         .toStdString();
    UpdateData(false); // after a Cancel too: the field shows m_filename as read
}

void PlayerDialog::OnInfo() {
    ShowSongInfo();
}
