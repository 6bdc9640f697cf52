#pragma once
// The messaging server: the queue rows of SMS, LMS and MMS, the picture upload, the
// monthly counts and quota, the month's result list, and the batch and automatic sends
// built on them. Every operation works on the connection it is handed, so the message
// window uses the data module's connection and the automatic messages one of their own.
#include "core/services/Messaging.h"
#include "core/text/Unresult.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QSqlQuery;

enum SmsKind { kSms = 0, kLms = 1, kMms = 2 };

// Bytes of CP949 text an SMS holds; a longer text goes as LMS.
inline constexpr int kSmsTextBytes = 90;
// A picture is refused when its size in whole KB is above this.
inline constexpr int kMaxPictureKb = 300;

// One message to one or more recipients.
struct SmsRequest
{
    int kind = kSms;
    int recipients = 0;
    QString callback;    // digits of the sender number, char[20]
    QString text;        // char[2001]
    QString title;       // char[101]
    QString picture;     // path of the MMS picture, else empty
    qint64 picture_size = 0;
};

// SMS, LMS by the text's bytes, MMS whenever there is a picture.
int SmsKindOf(const QString &text, bool hasPicture);
// The picture test of both senders: size / 1024 (remainder dropped) not above 300.
bool PictureSizeAllowed(qint64 bytes);
// True when every character of the text has a CP949 form (the gateway's code page).
bool FitsCp949(const QString &text);

// One recipient's queue row as the senders hand it over.
struct QueueRowValues
{
    QString msg_type;     // "1" SMS, "3" LMS and MMS
    QString name;         // ext_smsname
    QString request_time; // "yyyy-MM-dd HH:mm:ss"
    QString text;
    QString title;
    QString stat = QStringLiteral("0");
    QString callback;
    QString digits;       // dstaddr
};

// The row of an SMS or LMS (ext_smstype "1" or "2" by msg_type); 1 inserted, 0 failed.
int InsertSmsQueueRow(QSqlDatabase db, const MessagingAccount &account, const QueueRowValues &row);
// The row of an MMS naming the uploaded picture; 1 inserted, 0 failed.
int InsertMmsQueueRow(QSqlDatabase db, const MessagingAccount &account, const QueueRowValues &row,
                      const QString &pictureName, qint64 pictureSize);
// The folder text the MMS rows put before the picture's name.
QString MmsPictureFolder();

// The picture upload's target and login (the configured message-server host).
struct FtpTarget
{
    QString host;
    int port = 2002;
    QString user;
    QString password;
    int connectTimeoutSec = 10;
    int totalTimeoutSec = 120;
    // Asked while the transfer runs; true ends it at once (the user stopped the send).
    std::function<bool()> stop;
};
FtpTarget FtpTargetOf(const SmsSettings &settings);
// "<id>_<yymmdd_hhnnss>_<nnn><.ext>": the id and the extension reduced to characters that
// are safe in a remote name; nnn counts the uploads of this run.
QString RemotePictureName(const QString &accountId, const QDateTime &now, const QString &path);
// Stores the picture; gives the remote name once it is stored, else why not. The log, when
// given, gets the progress lines.
TextResult UploadMmsPicture(const FtpTarget &target, const QString &accountId, const QString &path,
                         const std::function<void(const QString &)> &log = {},
                         const QDateTime &now = QDateTime::currentDateTime());

// "msg_result_yyyymm".
QString ResultTableName(int year, int month);
bool HasTable(QSqlDatabase db, const QString &name);
// This month's messages of the SMS id by kind: finished ones from the month's result table
// and those still queued, so batches sent before the server moves them still count.
// False when a statement failed (the counts are then 0).
bool CountMonthlySms(QSqlDatabase db, const QString &smsId, const QDate &today, std::array<int, 3> &counts);
// count of the kind + recipients not above the kind's monthly maximum.
bool MonthlyQuotaAllows(int kind, int recipients, const std::array<int, 3> &counts, const MessagingAccount &account);

// The month's list of the account: result table and queue joined by UNION ALL, filtered by
// the title text (as a plain substring), ordered by request time. NoTable when the month has
// no result table.
enum class ResultQueryStatus { Ok, NoTable, Failed };
ResultQueryStatus OpenResultQuery(QSqlQuery &query, QSqlDatabase db, const QString &accountCode, int year, int month,
                                  const QString &titleFilter);
QString ResultStateText(const QVariant &stat);
QString ResultKindText(const QVariant &smstype);

// A LIKE pattern that matches the text anywhere, with '\' as the escape character.
QString SmsContainsPattern(const QString &text);

// Opens a connection of its own to the message server (name must be unique in the thread).
QSqlDatabase OpenMessageServer(const SmsSettings &settings, const QString &connectionName, int connectTimeoutSec);

// --- Batch send of the message window ---------------------------------------------------

struct BatchRecipient
{
    QString name;
    QString digits;
    // The request time of an earlier batch whose row for this recipient may have reached the
    // queue before the server went (its insert got no answer); empty otherwise. The row is
    // looked for before a new one is queued, so a resend never doubles it.
    QString maybeQueuedAt{};
};

struct SmsBatch
{
    SmsRequest request;
    QList<BatchRecipient> recipients;
    QString request_time;
    QString accountId; // first part of the remote picture name
    int telAutoform = 1; // is_tel_autoform of the user settings, for the progress line
};

struct SmsBatchResult
{
    int total = 0;
    int sent = 0;
    int failed = 0;
    bool uploadFailed = false;
    QString lastLine;
    // The recipients (indices into the batch) not known to be queued: the one whose row
    // failed and every one not tried after it or after a cancel.
    QList<int> notSent;
    // The recipient whose insert failed (it may have reached the queue), else -1.
    int uncertain = -1;
    // Why the picture could not be stored, when it could not.
    QString uploadError;
    bool cancelled = false;
};

struct SmsBatchHooks
{
    std::function<void(int index, int total)> progress;       // before each recipient
    std::function<void(const QString &line)> log;             // upload and success lines
    std::function<void(const QString &line, int done)> sent;  // after each success
    std::function<TextResult(const QString &path)> upload;    // the picture upload
    std::function<bool()> cancelled;                          // asked before each recipient
    // Asked right before a recipient's row goes to the server: false stops the batch there
    // (nothing of that recipient was sent); true means the row is on its way, so that a stop
    // from now on leaves it unknown until done() reports it.
    std::function<bool(int index)> begin;
    std::function<void(int index, bool ok)> done;
};

// One queue row per recipient, "{받는분}" replaced by the recipient's name; stops at the
// first failed row. The connection must be open.
SmsBatchResult RunSmsBatch(QSqlDatabase db, const MessagingAccount &account, const SmsBatch &batch,
                           const SmsBatchHooks &hooks);

// True when the queue (or this month's result table, where the gateway moves finished rows)
// holds the row of this recipient, sender, text and request time.
bool QueueRowExists(QSqlDatabase db, const QueueRowValues &row);

// The message window's send as a whole, made to run on a worker thread: a connection of its
// own (bounded by the connect timeout), the monthly quota, then the batch.
struct SmsSendJob
{
    SmsSettings settings;
    MessagingAccount account;
    SmsBatch batch;
    QString connectionName;
    int connectTimeoutSec = 10;
    QDate today = QDate::currentDate();
};
struct SmsSendOutcome
{
    bool connected = false;
    QString connectError; // the server's words when it could not be reached
    bool quotaRefused = false;
    SmsBatchResult batch;
};
SmsSendOutcome RunSmsSendJob(const SmsSendJob &job, const SmsBatchHooks &hooks);
// "host:port" of the message server as the settings name it.
QString MessageServerName(const SmsSettings &settings);
// "host:port" of the picture upload.
QString FtpServerName(const FtpTarget &target);

// One row of the month's result list as the results page shows it.
struct ResultListRow
{
    QString kind;         // "SMS", "LMS", "MMS" or empty
    QString state;        // "전송대기" .. "결과수신" or empty
    QString request_time; // "yyyy-MM-dd HH:mm:ss"
    QString subject;
    QString name;
    QString number;
    QString result;
    QString sender;       // ext_smspwd
    QString text;
};
// The month's list read on a connection of its own (bounded by the connect timeout), made to
// run on a worker thread.
struct ResultSearchOutcome
{
    bool connected = false;
    QString connectError;
    ResultQueryStatus status = ResultQueryStatus::Failed;
    QString queryError;
    QList<ResultListRow> rows;
};
ResultSearchOutcome RunResultSearch(const SmsSettings &settings, const QString &accountCode, int year, int month,
                                    const QString &titleFilter, const QString &connectionName, int connectTimeoutSec);
// This month's counts read the same way, for the quota gauges.
struct QuotaOutcome
{
    bool counted = false;
    std::array<int, 3> counts{0, 0, 0};
};
QuotaOutcome RunQuotaCount(const SmsSettings &settings, const QString &smsId, const QDate &today,
                           const QString &connectionName, int connectTimeoutSec);

// --- Automatic messages ----------------------------------------------------------------

// What an automatic send needs, copied when it is queued.
struct AutoSmsJob
{
    SmsSettings settings;
    MessagingAccount account;
    QString number;
    QString title;
    QString text;
    QString picture;
    QString request_time;
    QString connectionName;
    int connectTimeoutSec = 5;
    QDate today = QDate::currentDate();
    // The upload; empty: the FTP upload to the configured host.
    std::function<TextResult(const QString &path)> upload;
};

// Result of an automatic send: 1 queued, 0 the insert failed, -1 refused by the quota or
// failed otherwise, -2 no connection; kAutoRefused when a check refused it before the server
// was asked (nothing is recorded then).
inline constexpr int kAutoRefused = -100;
int RunAutoSms(const AutoSmsJob &job);
