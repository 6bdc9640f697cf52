#pragma once
// Call recording on the caller panel: the record and stop buttons, the blinking mark and the
// recording clock, how they start and stop a recording on the configured device, how a
// recording named in a call row is fetched (from the recording folder, or over HTTP or FTP
// from the remote store) and handed to the player, and the job files that hand finished
// recordings to the merge program `Sableth`.
#include "core/text/Unresult.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QThread;
class QTimer;
class QToolButton;

// Recording states of ShowRecordState.
inline constexpr int kRecordRecording = 12;
inline constexpr int kRecordStopped = 13;
inline constexpr int kRecordStopped2 = 14;
inline constexpr int kRecordNotStarted = 21;
inline constexpr int kRecordIdle = 22;
// The exchange refused to record: the mark says so until the next recording or call.
inline constexpr int kRecordRefused = 23;

// A recording or job name reduced to letters, digits, '_', '-' and '.', without leading
// dots: it names a file inside its folder and nothing else.
QString SafeRecordingName(const QString &name);
// ".\Data_Voice\RecDownload" of the program folder.
QString RecDownloadFolder();
// The job file's name: prefix, the due time "yyyyMMdd_HHmmss", "__" and the safe base name.
QString JobFileName(const QString &prefix, const QDateTime &due, const QString &base);
// Files a job (an empty file, kept when it exists) due 30 seconds after `now` and wakes the
// merge program; false for an empty name or a file that could not be made.
bool FileRecordingJob(const QString &prefix, const QString &base, const QDateTime &now);
bool FileDownloadJob(const QString &base);
bool FileMergeJob(const QString &base);
// The job of a recording whose file grew after the job was filed (a call recorded on into its
// file once taken back): the job of that prefix and base still waiting is moved to the due time
// now + 30 s, or filed again when the merge program took it, so one job fetches the whole file.
bool RefileRecordingJob(const QString &prefix, const QString &base, const QDateTime &now);
// Wakes the running merge program, or starts it with the codec name when it is in the
// program folder; false when neither happened (the job stays for a later hand-off).
bool HandOffToMerger();

// One download of a recording: HTTP(S) or FTP, with its login, into `target`. The bytes go
// to a temporary file of the target's folder first and replace the target only when the
// transfer is complete. Gives the target, or what went wrong.
struct RecordingDownload
{
    QString url;
    QString user;
    QString password;
    QString target;
    int timeoutSeconds = 30;
};
TextResult DownloadRecording(const RecordingDownload &job);

class TCtiRecording : public QObject
{
    Q_OBJECT
public:
    static constexpr int kClockMs = 800;
    // How long the end of the object waits for a download in progress.
    static constexpr int kWorkerEndWaitMs = 2000;

    explicit TCtiRecording(QWidget *panel, QObject *parent = nullptr);
    ~TCtiRecording() override;

    QToolButton *sbRecord = nullptr; // "녹취"
    QToolButton *sbStop = nullptr;   // "멈춤"
    QLabel *labRec = nullptr;        // "*"
    QLabel *labRectime = nullptr;    // "00:00:00"
    QTimer *timeRec = nullptr;
    // -1 while recording, 1 stopped and ready, 0 idle.
    int RecordButtonTag = 0;
    bool ClockRunning() const;

    void ShowRecordState(int state);
    void timeRecTimer();
    void sbRecordClick();
    void sbStopClick();
    // Plays the recording a call row names (RECFILE).
    void PlayRecording(const QString &name);
    bool Downloading() const { return worker_ != nullptr; }

    int TimeoutSeconds = 30;
    // Starts the player with its argument list; tests replace it. Returns false when it
    // could not start.
    std::function<bool(const QString &player, const QStringList &arguments)> startPlayer;
    // How the buttons reach the device that records (its owner sets them); nothing without.
    // The IP phone's recording.
    std::function<void()> startPhoneRecording;
    std::function<void()> stopPhoneRecording;
    // The IP-PBX's: record the own extension's call, stop it, and whether the link is up.
    std::function<void()> startExchangeRecording;
    std::function<void()> stopExchangeRecording;
    std::function<bool()> exchangeConnected;
    // Told after every change of the buttons: whether the clock runs, and RecordButtonTag.
    std::function<void(bool clockRunning, int buttonTag)> buttonsChanged;
    // When the phone panel started the current call (for the clock), invalid when none.
    QDateTime phoneCallStart;

Q_SIGNALS:
    // A download ended: the file played, or the message shown.
    void DownloadEnded(bool ok);

private:
    void Mirror();
    void Play(const QString &file);
    void StartDownload(const RecordingDownload &job);
    QThread *worker_ = nullptr;
};
