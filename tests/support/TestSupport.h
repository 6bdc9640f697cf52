#pragma once
// Test harness: a temporary program folder per test, a fresh copy of the built empty
// database, and the endpoints of the servers that scripts/test.sh starts.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <ostream>
#include <string>
#include <vector>

// Readable QString values in test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

// A program folder of its own (TARNWICK_HOME) with an empty "system" sub-folder; the
// previous value comes back when it goes.
class TempProgramFolder
{
public:
    TempProgramFolder();
    ~TempProgramFolder();
    TempProgramFolder(const TempProgramFolder &) = delete;
    TempProgramFolder &operator=(const TempProgramFolder &) = delete;

    QString Path() const;                         // with a trailing '/'
    QString File(const QString &relative) const;  // Path() + relative
    void WriteFile(const QString &relative, const QByteArray &bytes) const;
    QByteArray ReadFile(const QString &relative) const;

private:
    QTemporaryDir dir_;
    QByteArray oldHome_;
    bool hadHome_ = false;
};

// Copies the empty database into folder/Database/tarnwickdb.fdb; returns its path.
QString CopyEmptyDatabase(const QString &folder);

// The built-in login of the test databases.
QString TestDbUser();
QString TestDbPassword();

// Opens a Firebird connection (local file or "host/port:path") under the given name.
QSqlDatabase OpenTestDatabase(const QString &databaseName, const QString &connectionName);
// Runs `work` on that database in a transaction of its own, committed after it, on a
// connection of its own (another PC's work, past any proxy in the program's way).
void RunOnDatabase(const QString &databaseName, const std::function<void(QSqlQuery &)> &work);
// The first column of a statement's first row there, trimmed; "?" when there is none.
QString StoredTextOn(const QString &databaseName, const QString &sql, const QVariantList &values = {});

// A test fixture with a program folder and an open copy of the empty database, on two
// connections (read and update) as the program uses it.
class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TempProgramFolder> folder;
    QString dbPath;
    QSqlDatabase db;       // read connection
    QSqlDatabase updateDb; // update connection

    // Runs one statement with bound values on the update connection; fails the test on error.
    void Exec(const QString &sql, const QVariantList &values = {});
    QVariant Scalar(const QString &sql, const QVariantList &values = {});
};

class TDm;

// A DatabaseTest with the data module pointed at the test database and connected, and the
// message boxes and yes/no questions answered by the test: `messages` and `questions`
// collect their texts, `answer` is what every question gets, `notices` counts the
// connection notices.
class DataModuleTest : public DatabaseTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TDm> dm;
    QStringList messages;
    QStringList questions;
    bool answer = false;
    int notices = 0;
};

// The settings line that points the data module at the database of a program folder.
QByteArray DatabasePathIni(const TempProgramFolder &folder);

// Endpoints published by scripts/test.sh through the environment; a test that needs one
// skips (with the reason) when it is missing, so a bare ctest run still works.
QString EnvOrEmpty(const char *name);

// The office's administrator as the login leaves it: every right, every share, the schedule on
// its day page.
struct UserSettings;
void SetUpOfficeUser(UserSettings &s);

// Files and folders handed to the test Firebird server's own account (when the system has
// one), so that the server can open them; false when one could not be.
bool GiveToServerAccount(const QStringList &paths);
// A new folder of its own in the test server's data folder (TARNWICK_TEST_FB_DATA), the
// server's account its owner; empty when it could not be made.
QString NewServerDataFolder();
// A copy of the empty database as "tarnwickdb.fdb" in such a folder, the server's account its
// owner; its path, or empty when it could not be made.
QString ServerDatabaseCopy(const QString &folder);
// The settings (system/Tarnwick.ini) of a program that reaches the database of `folder` on the
// server at `serverIp` ("host" or "host/port") as SYSDBA, nothing else set.
QByteArray ServerDatabaseSettings(const QString &serverIp, const QString &folder);

// A size line of /proc/self/status in kB ("VmRSS" now, "VmHWM" the peak); -1 when unreadable.
qint64 ProcessStatusKb(const char *field);

// Where a screenshot test writes its picture: the folder TARNWICK_SCREENS_DIR names
// (scripts/screens.sh points it at docs/screens), otherwise "screens" in the build folder.
// Screenshot tests have "Screen" in their suite name so that scripts/screens.sh finds them.
// The longest time the window's thread went without running its event loop while it ran.
class WindowTicker
{
public:
    WindowTicker()
    {
        clock_.start();
        QObject::connect(&ticker_, &QTimer::timeout, [this] { longest_ = std::max(longest_, clock_.restart()); });
        ticker_.start(50);
    }
    qint64 Longest()
    {
        longest_ = std::max(longest_, clock_.elapsed());
        return longest_;
    }

private:
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// This test program run again as a process of its own for the one case that plays the program's
// part (its windows and its main loop) in a test of how the program ends; what it prints is kept.
class ChildCase
{
public:
    ~ChildCase();
    // Starts `testCase` with `env` added to the environment.
    bool Start(const QString &testCase, const std::vector<std::pair<QString, QString>> &env = {});
    // Waits until the child printed `line` as a whole line, or ended; false when it never did.
    bool WaitForLine(const QByteArray &line, int boundMs = 60000);
    // Ends it by `how` and waits for the end: the ms from `how` until it ended, -1 when it
    // still ran after `boundMs` (it is then killed).
    qint64 EndBy(const std::function<void()> &how, int boundMs = 20000);
    // The same by a signal.
    qint64 EndBy(int signal, int boundMs = 20000);
    bool EndedWell() const { return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0; }

    QProcess process;
    QByteArray output;
};

class QImage;
class QWidget;
QString ScreenshotPath(const QString &fileName);

// Names of parameterised cases, so that ctest -R and the test history see the same name in
// every build: the letters and digits of the text, each other run of characters one '_'
// ("case_<n>" when nothing is left).
std::string ParamName(const QString &text, size_t index);
// The generator for cases that carry their description in `what`; the case prints as it.
struct NameFromWhat
{
    template<class Param>
    std::string operator()(const ::testing::TestParamInfo<Param> &info) const
    {
        return ParamName(QString::fromUtf8(info.param.what), info.index);
    }
};
// Grabs the widget (laid out and shown offscreen first) and saves it as fileName there;
// returns the picture so the test can check what it shows.
QImage SaveScreenshot(QWidget *widget, const QString &fileName);

// The plan the engine chose for a prepared statement ("PLAN (ADDR INDEX (...))"), asked of
// the Firebird client library the driver runs on; empty when it cannot be read.
class QSqlQuery;
QString StatementPlan(const QSqlQuery &q);

// A loopback server that never answers, as a database server gone from the network looks
// from a client. With DropsConnects it listens with a backlog that is already full (a few
// connects fill it), so Linux drops every further SYN and a connect hangs until its own
// timeout; with AcceptsSilently it takes the connection and never says a word.
class UnansweringServer
{
public:
    enum Kind { DropsConnects, AcceptsSilently };
    explicit UnansweringServer(Kind kind);
    ~UnansweringServer();
    UnansweringServer(const UnansweringServer &) = delete;
    UnansweringServer &operator=(const UnansweringServer &) = delete;

    quint16 Port() const { return port_; }

private:
    Kind kind_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::vector<int> fillers_;
    class Acceptor;
    std::unique_ptr<Acceptor> acceptor_;
};

// Sets an environment variable for the length of a scope.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value) : name_(name), had_(qEnvironmentVariableIsSet(name))
    {
        old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    bool had_;
    QByteArray old_;
};
