/*
 * Plays one sound file at a time through a media module loaded at the first real playback.
 * PlaySoundFile checks the file and queues a start on the event loop; StartPending then has
 * EnsurePlayer check for plugins and load the module before the backend plays. pending_ holds the
 * waiting path and generation_ tells which queued start still counts. Failures go to the call
 * trace, not to the caller.
 */
#include "telephony/ui/Unsoundplayer.h"

#include "core/platform/ProgramModule.h"
#include "telephony/engine/Unctirecords.h"
#include "telephony/ui/Unsoundbackend.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTimer>
#include <QUrl>

const QString TSoundPlayer::kTraceLabel = QStringLiteral("\r\nsound      ");

namespace {

// An unset variable and an empty one both give an empty list, which is what the fallbacks below
// test for; "a::b" gives a and b.
QStringList PathList(const char *name)
{
    return qEnvironmentVariable(name).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// The folders GStreamer loads its plugins from: the extra ones of GST_PLUGIN_PATH and the
// system ones, which GST_PLUGIN_SYSTEM_PATH replaces.
QStringList GStreamerPluginFolders()
{
    QStringList folders = PathList("GST_PLUGIN_PATH_1_0") + PathList("GST_PLUGIN_PATH");
    QStringList system = PathList("GST_PLUGIN_SYSTEM_PATH_1_0");
    if (system.isEmpty())
        system = PathList("GST_PLUGIN_SYSTEM_PATH");
    if (system.isEmpty())
        system = {QDir::homePath() + QStringLiteral("/.local/share/gstreamer-1.0/plugins"),
                  QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/gstreamer-1.0")};
    return folders + system;
}

} // namespace

// Returns the first plugin found in none of the folders, or an empty text when nothing is missing
// or no judgement is possible, as with another backend. An unset QT_MEDIA_BACKEND is treated like
// "gstreamer".
QString MissingSoundBackend()
{
    const QString backend = qEnvironmentVariable("QT_MEDIA_BACKEND");
    if (!backend.isEmpty() && backend != QLatin1String("gstreamer"))
        return QString();
    const QStringList folders = GStreamerPluginFolders();
    bool anyFolder = false;
    for (const QString &folder : folders)
        anyFolder = anyFolder || QFileInfo(folder).isDir();
    if (!anyFolder)
        return QString(); // a layout of its own: the backend finds its plugins itself
    // The elements the player and its audio output are built of, by plugin and package.
    static const struct
    {
        const char *plugin;
        const char *package;
    } needed[] = {
        {"libgstplayback.so", "gstreamer1.0-plugins-base"},
        {"libgstaudioconvert.so", "gstreamer1.0-plugins-base"},
        {"libgstaudioresample.so", "gstreamer1.0-plugins-base"},
        {"libgstvolume.so", "gstreamer1.0-plugins-base"},
        {"libgstautodetect.so", "gstreamer1.0-plugins-good"},
    };
    for (const auto &n : needed) {
        bool found = false;
        for (const QString &folder : folders)
            found = found || QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(n.plugin));
        if (!found)
            return QStringLiteral("GStreamer plugin %1 (%2)").arg(QLatin1String(n.plugin), QLatin1String(n.package));
    }
    return QString();
}

TSoundPlayer::TSoundPlayer(QObject *parent) : QObject(parent) {}

TSoundPlayer::~TSoundPlayer() = default;

// Null until a sound has loaded the backend.
QObject *TSoundPlayer::Player() const
{
    return backend_ ? backend_->Holder() : nullptr;
}

void TSoundPlayer::Trace(const QString &text)
{
    WriteCallTrace(kTraceLabel, text);
}

// A rejected file returns before anything is queued, so a sound already playing or waiting goes
// on.
void TSoundPlayer::PlaySoundFile(const QString &file)
{
    lastFile_ = file;
    const QString path = file.trimmed();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        Trace(QStringLiteral("%1 : no such file").arg(path));
        return;
    }
    if (!info.isFile() || !info.isReadable()) {
        Trace(QStringLiteral("%1 : not a readable file").arg(path));
        return;
    }
    pending_ = info.absoluteFilePath();
    // Of two requests made before the event loop runs, say numbers 5 and 6, the callback of 5
    // finds 6 and does nothing, so only the last file starts.
    const quint64 generation = ++generation_;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == generation_)
            StartPending();
    });
}

// Raising the number also cancels a start still queued, which stopping the backend alone would not
// do.
void TSoundPlayer::StopSound()
{
    ++generation_;
    pending_.clear();
    if (backend_)
        backend_->Stop();
}

// Missing plugins are looked for again at each sound, so installing them helps without a restart;
// a module that failed to load is not tried again.
bool TSoundPlayer::EnsurePlayer()
{
    if (backend_)
        return true;
    if (backendMissing_)
        return false;
    const QString missing = MissingSoundBackend();
    if (!missing.isEmpty()) {
        Trace(QStringLiteral("no sound: %1 is not installed").arg(missing));
        return false;
    }
    QString error;
    const auto make = reinterpret_cast<SoundBackendFactory>(
        platform::ResolveProgramModule(QStringLiteral(TARNWICK_SOUND_MODULE), TARNWICK_SOUND_FACTORY, &error));
    if (!make) {
        // Said once: the module will not appear while the program runs.
        backendMissing_ = true;
        Trace(QStringLiteral("no sound: %1").arg(error));
        return false;
    }
    // The backend keeps a copy of this callback, and with it the pointer to this object, which
    // holds the backend.
    backend_.reset(make([this](const QString &text) { Trace(text); }));
    return true;
}

void TSoundPlayer::StartPending()
{
    const QString file = pending_;
    // Cleared before the backend is asked for, so a failed start leaves no path behind.
    pending_.clear();
    if (file.isEmpty() || !EnsurePlayer())
        return;
    backend_->Play(QUrl::fromLocalFile(file));
}
