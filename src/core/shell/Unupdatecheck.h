#pragma once
// What the main window does once at every start besides opening its lists: the look for a
// newer version and a new notice on the update server, and the backup reminder of the
// administrator. The server is asked off the window's thread with a time limit, so a dead
// server, no network or a refused login only means "nothing new", never a frozen window.
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
struct UserSettings;

// -------------------------------------------------------------------------- update server

struct UpdateServerAnswer
{
    int result = -1;       // -1 nothing new (or no server), 1 new version, 2 new notice, 3 both
    QString versionSuffix; // what follows "last_" in the last such name of the listing
    QString noticeStamp;   // what follows "notice_" in the last such name, cut to "yyyymmddhhnn"
};

// The decision on a name listing: the installed version text ("Ver:01.00_2014/03/01:0"),
// the stored stamp of the last notice seen and the current minute "yyyymmddhhnn".
UpdateServerAnswer JudgeUpdateListing(const QStringList &names, const QString &installedVersion,
                                      const QString &lastNoticeStamp, const QString &now);

struct FtpAccount
{
    QString host;
    int port = 21;
    QString user;
    QString password;
    int timeoutSeconds = 10;
};

// The names of the server's top folder (a name listing, nothing downloaded); false when
// the server could not be reached or refused the login. Blocks: call it off the window's
// thread.
bool FetchFtpNameList(const FtpAccount &account, QStringList &names, QString *errorText = nullptr);

// The account of the update server from the user record: host resolved, port number from
// its text (21 when it is none).
FtpAccount UpdateServerAccount(const UserSettings &settings);

// The default of notice_lastcheckdate when the file has none: ten days before now.
QString DefaultNoticeStamp(const QDateTime &now);

// Asks the server on a thread of its own and calls done on the calling thread's event loop
// with the answer. The answer is dropped when context is gone by then.
void CheckUpdateServerAsync(QObject *context, const UserSettings &settings, const QDateTime &now,
                            std::function<void(const UpdateServerAnswer &)> done);

// Tests replace the server look-up.
void SetFtpNameListFetcher(std::function<bool(const FtpAccount &, QStringList &)> fetcher);

// -------------------------------------------------------------------------- backup reminder

// The day of the newest copy in the folder, as "yyyy-mm-dd"; empty when it holds none. A file's
// day is the date its name holds ("B20261215.ZIP", "tarnwick-2026-12-15.fbk"), else the day it
// was last written.
QString FindLastBackupDate(const QString &folder);

// Whole days between the day and now, without sign; -1 when the text is no date.
int WholeDaysSince(const QString &day, const QDateTime &now);

// True when the reminder is due: an administrator outside client mode 2, a positive
// period, not yet reminded today, and the newest backup (lastBackup, "" when none) at
// least the period old. A stored reminder day that is no date counts as "never reminded".
bool IsBackupReminderDue(const UserSettings &settings, int clientserverMode, const QString &lastBackup,
                         const QDateTime &now);

class TfrmSelectBackup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectBackup(QWidget *owner = nullptr);
    QLabel *labBackupdate = nullptr;
    QPushButton *sbBackup = nullptr;
    QPushButton *sbClose = nullptr;
    unsigned char BackupChosen = 0;
};

// Shows the dialog with the last backup's day (or that there is none), moves
// backup_lastdate to today and saves the user record; true when "백업시작" was chosen.
bool AskBackup(QWidget *owner, UserSettings &settings, const QString &last, const QDate &today);
// Tests answer the dialog.
void SetBackupAnswerer(std::function<bool(const QString &shownText)> answerer);
