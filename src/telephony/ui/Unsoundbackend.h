#pragma once
// What the main window's sound asks of the media player. The player stands on Qt Multimedia
// and, under it, the sound server's and the decoders' libraries: it lives in a module of its
// own (`Unsoundmodule`), loaded with the first sound that is really played, so that no start
// loads those libraries.
#include <functional>

class QObject;
class QString;
class QUrl;

class TSoundBackend
{
public:
    virtual ~TSoundBackend() = default;
    // Plays the local file once from its start, replacing what plays.
    virtual void Play(const QUrl &file) = 0;
    virtual void Stop() = 0;
    // The object that holds the player and its audio output.
    virtual QObject *Holder() = 0;
};

// The module's one entry: a backend whose failures are told to `trace`, owned by the caller.
using SoundBackendFactory = TSoundBackend *(*)(const std::function<void(const QString &)> &trace);
#define TARNWICK_SOUND_FACTORY "TarnwickCreateSoundBackend"
