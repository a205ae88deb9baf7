#include "ui/mpris.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>

#include "engine/session.h"
#include "players/song.h"
#include "ui/desktopid.h"
#include "ui/playerdialog.h"
#include "ui/resources.h"

namespace {
constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

// "m:ss" (the VTX player's duration) in microseconds; -1 when the text is not one.
qlonglong LengthOf(const std::string& text) {
    unsigned minutes = 0, seconds = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%u:%u%c", &minutes, &seconds, &end) != 2) return -1;
    return (static_cast<qlonglong>(minutes) * 60 + seconds) * 1000000;
}
} // namespace

// The object at /org/mpris/MediaPlayer2 that both adaptors hang on; it reads the dialog.
class MprisObject : public QObject {
    Q_OBJECT
  public:
    explicit MprisObject(PlayerDialog& dialog) : dialog_(dialog) {}

    PlayerDialog& Dialog() { return dialog_; }
    // The look: "&Stop" on the button is Playing (Starting included), anything else Stopped.
    QString Status() const {
        return dialog_.m_playButton.GetWindowText() == "&Stop" ? QStringLiteral("Playing")
                                                               : QStringLiteral("Stopped");
    }
    bool ButtonUsable() const { return dialog_.m_playButton.IsWindowEnabled(); }

    // A press of Play or Stop: the dialog's button, when it is the one asked for. One that
    // comes while the button waits, disabled (a song starting, or winding down), is kept and
    // done once the button is usable, if it still applies: a media key pressed at the start
    // of a song is not lost.
    void Press(const char* wanted) {
        pending_ = nullptr;
        if (wanted && Status() != wanted) return;
        if (!ButtonUsable()) {
            pending_ = wanted ? wanted : (Status() == "Playing" ? "Playing" : "Stopped");
            return;
        }
        dialog_.SendMessage(kMsgCommand, IDC_PLAY);
    }
    bool CanPlay() const { return Status() == "Stopped" && ButtonUsable(); }
    const QVariantMap& Metadata() const { return metadata_; }

    // The dialog's look has changed: the song's metadata at the first buffer of each song,
    // then PropertiesChanged for whatever differs from what the bus was last told.
    void Refresh() {
        if (Status() == "Playing" && ButtonUsable()) TakeSong();
        if (pending_ && ButtonUsable()) {
            // From the event loop, as a click: a look changes inside the buffer-done step,
            // where a Play must not start.
            const char* wanted = std::exchange(pending_, nullptr);
            QTimer::singleShot(0, this, [this, wanted] {
                if (Status() == wanted && ButtonUsable())
                    dialog_.SendMessage(kMsgCommand, IDC_PLAY);
            });
        }
        QVariantMap changed;
        const QString status = Status();
        if (status != sentstatus_) changed.insert("PlaybackStatus", sentstatus_ = status);
        if (metadata_ != sentmetadata_) changed.insert("Metadata", sentmetadata_ = metadata_);
        if (CanPlay() != sentcanplay_) changed.insert("CanPlay", sentcanplay_ = CanPlay());
        if (changed.isEmpty()) return;
        QDBusMessage signal = QDBusMessage::createSignal(
            kObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
        signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
        QDBusConnection::sessionBus().send(signal);
    }

  private:
    void TakeSong() {
        const std::string path = songpath.Get();
        if (path.empty()) return;
        const QString file = QFile::decodeName(QByteArray::fromStdString(path));
        QVariantMap m;
        m.insert("mpris:trackid",
                 QVariant::fromValue(QDBusObjectPath(
                     QStringLiteral("/org/mpris/MediaPlayer2/ovix/track/%1").arg(tracks_ + 1))));
        const std::string title = songinfo.title.Get();
        m.insert("xesam:title",
                 title.empty() ? QFileInfo(file).fileName() : QString::fromStdString(title));
        if (const std::string author = songinfo.author.Get(); !author.empty())
            m.insert("xesam:artist", QStringList{QString::fromStdString(author)});
        if (const qlonglong length = LengthOf(songinfo.duration.Get()); length >= 0)
            m.insert("mpris:length", length);
        m.insert("xesam:url", QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString());
        // The same song again keeps its track; a new one (the next of a list) gets its own.
        QVariantMap same = m;
        same.insert("mpris:trackid", metadata_.value("mpris:trackid"));
        if (same == metadata_) return;
        ++tracks_;
        metadata_ = m;
    }

    PlayerDialog& dialog_;
    const char* pending_ = nullptr; // the status a waiting press applies to
    QVariantMap metadata_, sentmetadata_;
    QString sentstatus_ = QStringLiteral("Stopped");
    bool sentcanplay_ = true;
    int tracks_ = 0;
};

namespace {
class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
  public:
    explicit RootAdaptor(MprisObject* object) : QDBusAbstractAdaptor(object), object_(object) {}
    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Ovix"); }
    QStringList SupportedUriSchemes() const { return {QStringLiteral("file")}; }
    // The installed desktop entry, so that a media widget shows its name and icon.
    QString DesktopEntry() const { return QString::fromLatin1(kDesktopId); }
    // Ours, as the desktop entry and our MIME package name them.
    QStringList SupportedMimeTypes() const {
        QStringList types;
        for (const char* type : kMimeTypes)
            types << QString::fromLatin1(type);
        return types;
    }

  public slots:
    void Raise() {
        if (QDialog* window = object_->Dialog().Window()) {
            window->showNormal();
            window->raise();
            window->activateWindow();
        }
    }
    // As Exit: the settings are saved.
    void Quit() { object_->Dialog().SendMessage(kMsgCommand, IDCANCEL); }

  private:
    MprisObject* object_;
};

class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(bool CanGoNext READ No)
    Q_PROPERTY(bool CanGoPrevious READ No)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ No)
    Q_PROPERTY(bool CanSeek READ No)
    Q_PROPERTY(bool CanControl READ Yes)
  public:
    explicit PlayerAdaptor(MprisObject* object) : QDBusAbstractAdaptor(object), object_(object) {}
    QString PlaybackStatus() const { return object_->Status(); }
    double Rate() const { return 1.0; }
    QVariantMap Metadata() const { return object_->Metadata(); }
    // The volume slider: its top (-255) is 1.0, its bottom (0) 0.0.
    double Volume() const { return -object_->Dialog().m_volumeSlider.GetPos() / 255.0; }
    qlonglong Position() const {
        const qlonglong length = object_->Metadata().value("mpris:length", 0).toLongLong();
        return length * session.progresspercent.load() / 100;
    }
    bool CanPlay() const { return object_->CanPlay(); }
    bool No() const { return false; }
    bool Yes() const { return true; }

  public slots:
    // The dialog's button does it: Play when Idle, Stop while playing (MprisObject::Press).
    void Play() { object_->Press("Stopped"); }
    void Stop() { object_->Press("Playing"); }
    void PlayPause() { object_->Press(nullptr); }
    void Pause() {} // CanPause is false: songs are played or stopped
    void Next() {}
    void Previous() {}
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString& uri) {
        const QUrl url(uri);
        if (url.isLocalFile())
            object_->Dialog().PlayFile(QFile::encodeName(url.toLocalFile()).toStdString());
    }

  signals:
    void Seeked(qlonglong position);

  private:
    MprisObject* object_;
};
} // namespace

MprisService::MprisService(PlayerDialog& dialog) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    auto object = std::make_unique<MprisObject>(dialog);
    new RootAdaptor(object.get());
    new PlayerAdaptor(object.get());
    if (!bus.registerObject(kObjectPath, object.get())) return;
    if (!bus.registerService("org.mpris.MediaPlayer2.ovix") &&
        !bus.registerService(
            QStringLiteral("org.mpris.MediaPlayer2.ovix.instance%1").arg(getpid()))) {
        bus.unregisterObject(kObjectPath);
        return;
    }
    MprisObject* raw = object.get();
    dialog.onlookchange = [raw] { raw->Refresh(); };
    object_ = std::move(object);
}

MprisService::~MprisService() {
    if (!object_) return;
    object_->Dialog().onlookchange = nullptr;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(kObjectPath);
    for (const QString& name :
         {QStringLiteral("org.mpris.MediaPlayer2.ovix"),
          QStringLiteral("org.mpris.MediaPlayer2.ovix.instance%1").arg(getpid())})
        bus.unregisterService(name);
}

bool MprisService::Registered() const {
    return object_ != nullptr;
}

#include "mpris.moc"
