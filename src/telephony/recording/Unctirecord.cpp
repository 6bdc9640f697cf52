#include "core/services/OpenWindows.h"
#include "core/text/Untext.h"
#include "telephony/engine/Unctiutil.h"
#include "telephony/recording/Unctirecord.h"

#include "core/data/Undm.h"
#include "core/platform/LibCurl.h"
#include "core/platform/Process.h"
#include "core/platform/ProgramFolder.h"
#include "core/platform/ProgramStart.h"
#include "core/platform/SingleInstance.h"
#include "core/settings/Unpathfunction.h"
#include "core/shell/Unaddrmain.h"
#include "core/ui/Unmessage.h"
#include "telephony/engine/Unctiscreen.h"
#include "core/platform/WorkerThreads.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>


#include <memory>

namespace {

constexpr int kMergeMessage = 1224;
constexpr qint64 kMaxRecordingBytes = 512LL * 1024 * 1024;

void ShowState(const QString &text, const QColor &colour = Qt::white)
{
    if (CtiScreen *screen = CallScreen())
        screen->SetCtiState(text, colour);
}

size_t WriteToFile(char *data, size_t size, size_t count, void *file)
{
    auto *f = static_cast<QFile *>(file);
    const qint64 n = qint64(size * count);
    return f->write(data, n) == n ? size_t(n) : 0;
}

} // namespace

QString SafeRecordingName(const QString &name)
{
    QString out;
    for (const QChar c : name)
        if ((c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' || c == u'-' || c == u'.')
            out += c;
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    return out;
}

QString RecDownloadFolder()
{
    return GetExeRelativePath(QStringLiteral(".\\Data_Voice\\RecDownload"));
}

QString JobFileName(const QString &prefix, const QDateTime &due, const QString &base)
{
    return prefix + due.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral("__") + SafeRecordingName(base);
}

namespace {
// Writes the job file due 30 s from now; its name, or empty when it could not be written.
QString WriteRecordingJob(const QString &prefix, const QString &base, const QDateTime &now)
{
    if (SafeRecordingName(base).isEmpty())
        return {};
    const QString folder = RecDownloadFolder();
    if (!QDir().mkpath(folder))
        return {};
    const QString name = JobFileName(prefix, now.addSecs(30), base);
    const QString path = QDir(folder).filePath(name);
    if (!QFileInfo::exists(path)) {
        QFile job(path);
        if (!job.open(QIODevice::WriteOnly))
            return {};
    }
    return name;
}
} // namespace

bool FileRecordingJob(const QString &prefix, const QString &base, const QDateTime &now)
{
    if (WriteRecordingJob(prefix, base, now).isEmpty())
        return false;
    HandOffToMerger();
    return true;
}

bool RefileRecordingJob(const QString &prefix, const QString &base, const QDateTime &now)
{
    // The new job is written before the waiting one goes: a full disk or a folder gone then
    // leaves the old job, which still fetches the recording, if early.
    const QString filed = WriteRecordingJob(prefix, base, now);
    if (filed.isEmpty())
        return false;
    // The waiting job's name differs from the new one only in its due time.
    const QString name = SafeRecordingName(base);
    const QDir folder(RecDownloadFolder());
    for (const QString &job : folder.entryList({prefix + QStringLiteral("*__") + name}, QDir::Files)) {
        if (job != filed && job.size() == filed.size() && job.endsWith(QStringLiteral("__") + name))
            QFile::remove(folder.filePath(job));
    }
    HandOffToMerger();
    return true;
}

bool FileDownloadJob(const QString &base)
{
    return FileRecordingJob(QStringLiteral("DOWN_"), base, QDateTime::currentDateTime());
}

bool FileMergeJob(const QString &base)
{
    return FileRecordingJob(QStringLiteral("MERGE_"), base, QDateTime::currentDateTime());
}

bool HandOffToMerger()
{
    if (platform::SingleInstance::Send(QStringLiteral("Sableth"), kMergeMessage))
        return true;
    const QString codec = CurrentCtiSettings().cti_codec;
    return RunProgram(QStringLiteral("Sableth.exe"), {codec.isEmpty() ? QStringLiteral("ul") : codec}) != 0;
}

TextResult DownloadRecording(const RecordingDownload &job)
{
    QString loadError;
    const platform::CurlApi *lib = platform::Curl(&loadError);
    if (!lib)
        return TextResult::Failure(loadError);
    const QString folder = QFileInfo(job.target).absolutePath();
    if (!QDir().mkpath(folder))
        return TextResult::Failure(QStringLiteral("cannot make %1").arg(folder));
    QTemporaryFile part(QDir(folder).filePath(QStringLiteral("download_XXXXXX.part")));
    if (!part.open())
        return TextResult::Failure(part.errorString());
    CURL *curl = lib->easy_init();
    if (!curl)
        return TextResult::Failure(QStringLiteral("no transfer handle"));
    const QByteArray url = job.url.toUtf8();
    const QByteArray user = job.user.toUtf8();
    const QByteArray password = job.password.toUtf8();
    lib->easy_setopt(curl, CURLOPT_URL, url.constData());
#if LIBCURL_VERSION_NUM >= 0x075500
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
#else
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS | CURLPROTO_FTP | CURLPROTO_FTPS));
#endif
    if (!job.user.isEmpty()) {
        lib->easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        lib->easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    lib->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(job.timeoutSeconds));
    lib->easy_setopt(curl, CURLOPT_TIMEOUT, long(job.timeoutSeconds));
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    lib->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxRecordingBytes));
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
    lib->easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<QFile *>(&part));
    const CURLcode code = lib->easy_perform(curl);
    lib->easy_cleanup(curl);
    if (code != CURLE_OK)
        return TextResult::Failure(QString::fromUtf8(lib->easy_strerror(code)));
    if (!part.flush())
        return TextResult::Failure(part.errorString());
    QFile::remove(job.target);
    if (!part.rename(job.target))
        return TextResult::Failure(part.errorString());
    part.setAutoRemove(false);
    return TextResult::Success(job.target);
}

// ---------------------------------------------------------------- the controls

TCtiRecording::TCtiRecording(QWidget *panel, QObject *parent) : QObject(parent)
{
    sbRecord = new QToolButton(panel);
    sbRecord->setObjectName(QStringLiteral("sbRecord"));
    sbRecord->setText(U("녹취"));
    sbStop = new QToolButton(panel);
    sbStop->setObjectName(QStringLiteral("sbStop"));
    sbStop->setText(U("멈춤"));
    labRec = new QLabel(QStringLiteral("*"), panel);
    labRec->setObjectName(QStringLiteral("labRec"));
    labRectime = new QLabel(QStringLiteral("00:00:00"), panel);
    labRectime->setObjectName(QStringLiteral("labRectime"));
    for (QWidget *w : {static_cast<QWidget *>(sbRecord), static_cast<QWidget *>(sbStop), static_cast<QWidget *>(labRec)})
        w->hide();
    timeRec = new QTimer(this);
    timeRec->setInterval(kClockMs);
    connect(timeRec, &QTimer::timeout, this, &TCtiRecording::timeRecTimer);
    connect(sbRecord, &QToolButton::clicked, this, &TCtiRecording::sbRecordClick);
    connect(sbStop, &QToolButton::clicked, this, &TCtiRecording::sbStopClick);
    startPlayer = [](const QString &player, const QStringList &arguments) {
        return QProcess::startDetached(player, arguments);
    };
}

TCtiRecording::~TCtiRecording()
{
    if (!worker_)
        return;
    // A download that hangs on its server does not hold the program's end: the worker keeps
    // only its job and its result, so it is let go and frees itself when (if ever) it ends.
    if (worker_->wait(QDeadlineTimer(kWorkerEndWaitMs))) {
        delete worker_;
        return;
    }
    worker_->disconnect(this);
    connect(worker_, &QThread::finished, worker_, &QObject::deleteLater);
}

bool TCtiRecording::ClockRunning() const
{
    return timeRec->isActive();
}

void TCtiRecording::ShowRecordState(int state)
{
    const CtiSettings &cti = CurrentCtiSettings();
    auto stopped = [&] {
        timeRec->stop();
        labRec->hide();
        labRec->setText(QStringLiteral("*"));
        labRec->setStyleSheet(QStringLiteral("color: silver;"));
        sbStop->hide();
        sbRecord->show();
        RecordButtonTag = 1;
        if (cti.is_autoip == 1) {
            // The CTI server records on its side: nothing to press here.
            labRec->hide();
            sbStop->hide();
            sbRecord->hide();
        }
    };
    if (state == kRecordRecording) {
        labRec->setText(QStringLiteral("*"));
        labRec->show();
        timeRec->start();
        sbStop->show();
        sbRecord->hide();
        RecordButtonTag = -1;
    } else if (state == kRecordStopped || state == kRecordStopped2) {
        stopped();
    } else if (state == kRecordRefused) {
        // Nothing is recorded, and the user must see it: the mark stays, still and red.
        stopped();
        labRec->setText(U("녹취 실패"));
        labRec->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
        labRec->show();
    } else {
        if (state == kRecordNotStarted)
            stopped();
        timeRec->stop();
        RecordButtonTag = 0;
        labRec->hide();
        labRec->setText(QStringLiteral("*"));
        labRec->setStyleSheet(QStringLiteral("color: silver;"));
        sbStop->hide();
        if (exchangeConnected && exchangeConnected())
            sbRecord->show();
    }
    // Serial boxes would record on this PC's sound card, which this system does not do.
    sbRecord->setEnabled(cti.device_offset != 7 && cti.device_offset != 11);
    if (buttonsChanged)
        buttonsChanged(ClockRunning(), RecordButtonTag);
    Mirror();
}

void TCtiRecording::Mirror()
{
    QWidget *editor = Dm ? Forms()->frmEditdata.data() : nullptr;
    if (!editor)
        return;
    if (auto *mark = editor->findChild<QLabel *>(QStringLiteral("labRec"))) {
        mark->setVisible(labRec->isVisibleTo(labRec->parentWidget()));
        mark->setText(labRec->text());
        mark->setStyleSheet(labRec->styleSheet());
    }
    if (auto *record = editor->findChild<QWidget *>(QStringLiteral("sbRecord")))
        record->setVisible(sbRecord->isVisibleTo(sbRecord->parentWidget()));
    if (auto *stop = editor->findChild<QWidget *>(QStringLiteral("sbStop")))
        stop->setVisible(sbStop->isVisibleTo(sbStop->parentWidget()));
}

void TCtiRecording::timeRecTimer()
{
    if (labRec->isVisibleTo(labRec->parentWidget())) {
        const int blink = labRec->property("blink").toInt() == 0 ? 1 : 0;
        labRec->setProperty("blink", blink);
        labRec->setStyleSheet(blink == 0 ? QStringLiteral("color: rgb(255, 0, 0);") : QStringLiteral("color: rgb(255, 255, 0);"));
        Mirror();
    }
    const bool phonePanel = frmAddrmain && frmAddrmain->pnPhone && frmAddrmain->pnPhone->isVisible();
    if (phonePanel && phoneCallStart.isValid()) {
        const qint64 s = std::max<qint64>(0, phoneCallStart.secsTo(QDateTime::currentDateTime()));
        labRectime->setText(QStringLiteral("%1:%2:%3")
                                .arg(s / 3600, 2, 10, QLatin1Char('0'))
                                .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
                                .arg(s % 60, 2, 10, QLatin1Char('0')));
    }
}

void TCtiRecording::sbRecordClick()
{
    if (ClockRunning())
        return;
    const CtiSettings &cti = CurrentCtiSettings();
    switch (cti.device_offset) {
    case 7:
    case 11:
        if (RecordButtonTag < 0)
            ShowState(U("녹취가 가능한 상태가 아닙니다."));
        break;
    case 13:
        if (startPhoneRecording)
            startPhoneRecording();
        break;
    case 16: {
        if (RecordButtonTag < 0) {
            ShowState(U("녹취가 가능한 상태가 아닙니다."));
            break;
        }
        if (cti.is_info_save != 1) {
            ShowMessage(U("[발신자 정보 저장]이 체크 되어 있지 않으면 녹취를 할 수 없습니다.\n"
                                "[환경 - 발신자 확인 환경설정]을 확인하세요."));
            break;
        }
        if (startExchangeRecording)
            startExchangeRecording();
        break;
    }
    default:
        break;
    }
}

void TCtiRecording::sbStopClick()
{
    switch (CurrentCtiSettings().device_offset) {
    case 13:
        if (stopPhoneRecording)
            stopPhoneRecording();
        break;
    case 16:
        if (stopExchangeRecording)
            stopExchangeRecording();
        break;
    default:
        break;
    }
    ShowRecordState(kRecordStopped);
}

// ---------------------------------------------------------------- playing

void TCtiRecording::PlayRecording(const QString &name)
{
    if (name.size() < 4)
        return;
    const CtiSettings &cti = CurrentCtiSettings();
    const QString safe = SafeRecordingName(name);
    if (safe.isEmpty())
        return;
    if (cti.voip_ftp_upload_mode == 1) {
        const QString domain = cti.voip_ftp_upload_domain.trimmed();
        const QString url = cti.voip_ftp_upload_url.trimmed();
        if (domain.isEmpty() && url.isEmpty()) {
            ShowMessage(U("원격지 파일 링크를 위한 환경설정이 되어 있지 않습니다.\n"
                                "[발신자 표시 환경설정]-[녹취] 에서 환경설정을 완료해 주세요."));
            return;
        }
        RecordingDownload job;
        job.target = QDir(GetExeRelativePath(QStringLiteral("Data_Voice"))).filePath(QStringLiteral("temp_download.wav"));
        job.timeoutSeconds = TimeoutSeconds;
        if (url.size() >= 5) {
            QString base = url;
            while (base.endsWith(u'/'))
                base.chop(1);
            job.url = base + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(safe.toLower()));
            const QString scheme = QUrl(job.url).scheme().toLower();
            if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
                ShowMessage(U("녹취 파일을 받지 못했습니다.\n%1").arg(job.url));
                return;
            }
        } else if (domain.size() >= 5) {
            QUrl ftp;
            ftp.setScheme(QStringLiteral("ftp"));
            ftp.setHost(domain);
            bool ok = false;
            const int port = cti.voip_ftp_upload_port.trimmed().toInt(&ok);
            if (ok && port > 0 && port <= 65535)
                ftp.setPort(port);
            ftp.setPath(u'/' + safe);
            if (!ftp.isValid()) {
                ShowMessage(U("접속에 실패 했습니다. 환경을 확인해 주세요"));
                return;
            }
            job.url = ftp.toString(QUrl::FullyEncoded);
            job.user = cti.voip_ftp_upload_id;
            job.password = cti.voip_ftp_upload_password;
        } else {
            return;
        }
        StartDownload(job);
        return;
    }
    QString path = QDir(cti.rec_path).filePath(safe.toLower());
    if (!path.contains(QLatin1String(".wav")))
        path += QStringLiteral(".wav");
    Play(path);
}

void TCtiRecording::StartDownload(const RecordingDownload &job)
{
    if (worker_) {
        ShowMessage(U("이미 작업중입니다. 잠시만 기다려 주세요"));
        return;
    }
    auto result = std::make_shared<TextResult>();
    worker_ = QThread::create([job, result] { *result = DownloadRecording(job); });
    const bool ftp = job.url.startsWith(QLatin1String("ftp"));
    connect(worker_, &QThread::finished, this, [this, result, ftp] {
        worker_->deleteLater();
        worker_ = nullptr;
        if (!result->ok) {
            ShowMessage(ftp ? U("접속에 실패 했습니다. 환경을 확인해 주세요\n( %1 )").arg(result->error)
                            : U("녹취 파일을 받지 못했습니다.\n( %1 )").arg(result->error));
            emit DownloadEnded(false);
            return;
        }
        Play(result->value);
        emit DownloadEnded(true);
    });
    platform::TrackWorker(worker_);
    worker_->start();
}

void TCtiRecording::Play(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return;
    const QString player = CurrentCtiSettings().cti_rec_player;
    const QString program = platform::FindProgram(platform::ProgramFolder(), player);
    if (program.isEmpty() || !startPlayer || !startPlayer(program, {QFileInfo(file).absoluteFilePath()}))
        ShowMessage(SiblingMissingText(QFileInfo(player).fileName()));
}
