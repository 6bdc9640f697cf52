#pragma once
// The main window's sound: the ring sounds of the telephony settings, the handset prompt's
// chime and the alarm of the clock, wav or mp3, one at a time. The media player and its audio
// output are made on the first sound that is really played, from a module of their own
// (`Unsoundbackend.h`), so a program that never plays one never loads Qt Multimedia. A file that is missing or unreadable, a file the
// backend cannot play, a machine without an audio device or without the backend's plugins
// are written to the telephony trace; none of them shows a message, as a ring must never
// stop the office with an error box.
#include <QObject>
#include <QString>

#include <memory>

class TSoundBackend;

class TSoundPlayer : public QObject
{
    Q_OBJECT
public:
    explicit TSoundPlayer(QObject *parent = nullptr);
    ~TSoundPlayer() override;

    // Plays the file once from its start, replacing a sound that is playing. The sound
    // starts from the event loop, after the handler that asked for it (a ring shows its
    // pop-up first); a StopSound before then cancels it.
    void PlaySoundFile(const QString &file);
    // Stops the sound that plays and one that is about to.
    void StopSound();

    // The object that holds the media player, or nullptr while no sound was played.
    QObject *Player() const;
    // The file asked for last, played or not.
    QString LastFile() const { return lastFile_; }

    // The trace's label for the lines of the sound.
    static const QString kTraceLabel;

private:
    void StartPending();
    bool EnsurePlayer();
    void Trace(const QString &text);

    std::unique_ptr<TSoundBackend> backend_;
    bool backendMissing_ = false;
    QString pending_;
    QString lastFile_;
    quint64 generation_ = 0;
};

// Whether the media backend of this Qt can make a player here. Qt 6.4 on Linux plays through
// GStreamer, whose player ends the program when the base plugins are not installed; the
// plugin folders GStreamer would search are looked at instead, and the missing plugin named.
// Empty when it can; else what is missing.
QString MissingSoundBackend();
