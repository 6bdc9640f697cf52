/*
 * Sets up what a database test runs on and takes it down again. DataModuleTest builds on
 * DatabaseTest, which makes a TempProgramFolder, copies the empty database into it and opens a
 * read and an update connection. TARNWICK_HOME, the message sink and the question answerer outlive
 * a single test, so tear-down restores or clears them. Exec writes on the update connection and
 * Scalar reads on the read one, both after the data module's row writer is flushed. The other
 * helpers deal with the outside: files for the database server's account, a silent loopback server
 * and child runs of this test program.
 */
#include "TestSupport.h"

#include "core/settings/Unsettings.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/data/Unrowwriter.h"
#include "core/data/Unfirebird.h"
#include "core/ui/Unmessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QUuid>

#include <QThread>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

// The flag is kept beside the old value because qgetenv returns empty bytes both for an unset
// variable and for an empty one, and the destructor has to tell them apart.
TempProgramFolder::TempProgramFolder()
{
    hadHome_ = qEnvironmentVariableIsSet("TARNWICK_HOME");
    oldHome_ = qgetenv("TARNWICK_HOME");
    qputenv("TARNWICK_HOME", QFile::encodeName(dir_.path()));
    QDir(dir_.path()).mkpath(QStringLiteral("system"));
}

// The variable is put back before the member dir_ is destroyed, so it never names a folder already
// deleted.
TempProgramFolder::~TempProgramFolder()
{
    if (hadHome_)
        qputenv("TARNWICK_HOME", oldHome_);
    else
        qunsetenv("TARNWICK_HOME");
}

QString TempProgramFolder::Path() const
{
    return dir_.path() + '/';
}

QString TempProgramFolder::File(const QString &relative) const
{
    return Path() + relative;
}

void TempProgramFolder::WriteFile(const QString &relative, const QByteArray &bytes) const
{
    const QString path = File(relative);
    // QFile creates no folders, so the parents are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(bytes);
}

// A missing file and an empty one both give empty bytes.
QByteArray TempProgramFolder::ReadFile(const QString &relative) const
{
    QFile f(File(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString CopyEmptyDatabase(const QString &folder)
{
    const QString dir = QDir(folder).filePath(QStringLiteral("Database"));
    QDir().mkpath(dir);
    const QString target = dir + QStringLiteral("/tarnwickdb.fdb");
    // QFile::copy refuses to overwrite, so a copy left from an earlier call has to go first.
    QFile::remove(target);
    if (!QFile::copy(QStringLiteral(TARNWICK_TEST_EMPTY_DB), target))
        ADD_FAILURE() << "cannot copy the empty database from " << TARNWICK_TEST_EMPTY_DB;
    // The copy takes over the source's permissions; a read-only source would otherwise give a
    // database that cannot be written.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                      QFile::ReadOther | QFile::WriteOther);
    return target;
}

QString TestDbUser()
{
    return QStringLiteral("SYSDBA");
}

QString TestDbPassword()
{
    const QString fromEnv = EnvOrEmpty("TARNWICK_TEST_FB_PASSWORD");
    return fromEnv.isEmpty() ? QStringLiteral("masterkey") : fromEnv;
}

QSqlDatabase OpenTestDatabase(const QString &databaseName, const QString &connectionName)
{
    QSqlDatabase db = AddFirebirdConnection(connectionName, databaseName, {TestDbUser(), TestDbPassword()});
    if (!db.open())
        ADD_FAILURE() << "cannot open " << databaseName.toStdString() << ": " << db.lastError().text().toStdString();
    return db;
}

// A failed open is already reported by OpenTestDatabase, and `work` is then not run. The name is
// unique, so calls may be nested or made beside the fixture's connections.
void RunOnDatabase(const QString &databaseName, const std::function<void(QSqlQuery &)> &work)
{
    const QString name = QStringLiteral("direct-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase direct = OpenTestDatabase(databaseName, name);
        if (direct.isOpen()) {
            EXPECT_TRUE(direct.transaction()) << direct.lastError().text().toStdString();
            QSqlQuery q(direct);
            work(q);
            // Ends the active result before the commit, whatever state `work` left the query in.
            q.finish();
            EXPECT_TRUE(direct.commit()) << direct.lastError().text().toStdString();
        }
        direct.close();
    }
    // The inner block has destroyed the connection handle and the query by now; removing a
    // connection still referred to makes Qt warn and leaves those objects unusable.
    QSqlDatabase::removeDatabase(name);
}

QString StoredTextOn(const QString &databaseName, const QString &sql, const QVariantList &values)
{
    // The "?" also remains when the open or the statement fails, while a NULL column gives an
    // empty text, so the two can be told apart.
    QString value = QStringLiteral("?");
    RunOnDatabase(databaseName, [&](QSqlQuery &q) {
        if (ExecBound(q, sql, values) && q.next())
            value = q.value(0).toString().trimmed();
    });
    return value;
}

void DatabaseTest::SetUp()
{
    folder = std::make_unique<TempProgramFolder>();
    dbPath = CopyEmptyDatabase(folder->Path());
    // Connection names are global to the process; a fresh tag per test keeps a new pair from
    // replacing one still in use.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128);
    db = OpenTestDatabase(dbPath, "read-" + tag);
    updateDb = OpenTestDatabase(dbPath, "update-" + tag);
}

void DatabaseTest::TearDown()
{
    // The names are read before the handles are cleared, as an empty QSqlDatabase no longer knows
    // its name. Both handles must be empty before removeDatabase, and the folder goes last because
    // the database file lies in it.
    const QString readName = db.connectionName();
    const QString updateName = updateDb.connectionName();
    db.close();
    updateDb.close();
    db = QSqlDatabase();
    updateDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(readName);
    QSqlDatabase::removeDatabase(updateName);
    folder.reset();
}

// The rows the data module's writer was handed before a test reads or changes the table.
static void WaitForRowWriter()
{
    if (Dm)
        Dm->RowWriter().Flush();
}

// An ASSERT leaves only this function: the test is marked failed, but the caller runs on unless it
// checks for that.
void DatabaseTest::Exec(const QString &sql, const QVariantList &values)
{
    WaitForRowWriter();
    QSqlQuery q(updateDb);
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString() << "\n" << sql.toStdString();
    for (const QVariant &v : values)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << "\n" << sql.toStdString();
}

// gtest's ASSERT macros need a void function, so failures are recorded and a null value returned.
// A statement without a row counts as a failure; a NULL in the first column does not and comes
// back as a null value.
QVariant DatabaseTest::Scalar(const QString &sql, const QVariantList &values)
{
    WaitForRowWriter();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        ADD_FAILURE() << q.lastError().text().toStdString();
        return {};
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next()) {
        ADD_FAILURE() << q.lastError().text().toStdString() << "\n" << sql.toStdString();
        return {};
    }
    return q.value(0);
}

QString EnvOrEmpty(const char *name)
{
    return qEnvironmentVariable(name);
}

// Without a "firebird" account there is nobody to hand the files to, and that counts as success.
// The first path that cannot be changed ends the loop, with the earlier ones already handed over.
bool GiveToServerAccount(const QStringList &paths)
{
    const passwd *fb = ::getpwnam("firebird");
    if (!fb)
        return true;
    for (const QString &path : paths)
        if (::chown(QFile::encodeName(path).constData(), fb->pw_uid, fb->pw_gid) != 0)
            return false;
    return true;
}

QString NewServerDataFolder()
{
    const QString data = EnvOrEmpty("TARNWICK_TEST_FB_DATA");
    if (data.isEmpty())
        return QString();
    const QString dir = data + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128);
    if (!QDir().mkpath(dir) || !GiveToServerAccount({dir}))
        return QString();
    return dir;
}

QString ServerDatabaseCopy(const QString &folder)
{
    const QString file = folder + QStringLiteral("/tarnwickdb.fdb");
    // The empty check comes first, so the result of NewServerDataFolder can be passed in without
    // looking at it.
    if (folder.isEmpty() || !QFile::copy(QStringLiteral(TARNWICK_TEST_EMPTY_DB), file) || !GiveToServerAccount({file}))
        return QString();
    return file;
}

QByteArray ServerDatabaseSettings(const QString &serverIp, const QString &folder)
{
    return "[DATABASE_PATH]\r\nclientserver_mode=1\r\ndatabase_server_ip=" + serverIp.toUtf8()
           + "\r\ndatabasecs_address_path=" + folder.toUtf8() + "\r\ndatabase_user=SYSDBA\r\ndatabase_password="
           + EnvOrEmpty("TARNWICK_TEST_FB_PASSWORD").toUtf8() + "\r\n";
}

qint64 ProcessStatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the match cover the whole field name. A line such as "VmRSS:   5120 kB" is
    // cut to "5120 kB" and gives 5120.
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QByteArray DatabasePathIni(const TempProgramFolder &folder)
{
    // Path() ends in a slash, so "Database" follows directly; it has to stay the sub-folder that
    // CopyEmptyDatabase creates.
    return "[DATABASE_PATH]\r\ndatabase_address_path=" + QFile::encodeName(folder.Path()) + "Database\r\n";
}

void DataModuleTest::SetUp()
{
    DatabaseTest::SetUp();
    // The settings file is written before the data module is made, so it is there whenever the
    // module looks for it.
    folder->WriteFile(QStringLiteral("system/Tarnwick.ini"), DatabasePathIni(*folder));
    dm = std::make_unique<TDm>();
    dm->connectErrorNotice = [this] { ++notices; };
    // The sink and the answerer are in place before the connect below, so a message or question it
    // raises is collected too.
    SetMessageSink([this](const QString &text) { messages << text; });
    SetQuestionAnswerer([this](const QString &text) {
        questions << text;
        return answer;
    });
    // When this fails gtest skips the test body but still runs TearDown, which therefore has to
    // cope with an unconnected module.
    ASSERT_TRUE(dm->ConnectDatabase(false));
}

void DataModuleTest::TearDown()
{
    // Both callbacks capture this fixture, so they are cleared before it goes. The data module is
    // destroyed next, before the base class deletes the folder with its database.
    SetMessageSink({});
    SetQuestionAnswerer({});
    dm.reset();
    DatabaseTest::TearDown();
}

QString ScreenshotPath(const QString &fileName)
{
    QString dir = EnvOrEmpty("TARNWICK_SCREENS_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(TARNWICK_BINARY_DIR "/screens");
    QDir().mkpath(dir);
    return QDir(dir).filePath(fileName);
}

QImage SaveScreenshot(QWidget *widget, const QString &fileName)
{
    // The events are run once so that the layout is done before the grab; the widget stays shown
    // afterwards.
    widget->show();
    QCoreApplication::processEvents();
    const QImage image = widget->grab().toImage();
    image.save(ScreenshotPath(fileName));
    return image;
}

// "a  b-c!" gives "a_b_c": a run of other characters is only remembered as a gap and written when
// a kept character follows, so none leads or trails. A text without ASCII letters or digits at
// index 3 becomes "case_3".
std::string ParamName(const QString &text, size_t index)
{
    std::string name;
    bool gap = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!keep) {
            gap = !name.empty();
            continue;
        }
        if (gap)
            name += '_';
        gap = false;
        name += char(u);
    }
    return name.empty() ? "case_" + std::to_string(index) : name;
}

// isc_dsql_sql_info with isc_info_sql_get_plan, found in the client library the driver has
// loaded (the project builds without the Firebird headers).
QString StatementPlan(const QSqlQuery &q)
{
    using SqlInfo = intptr_t (*)(intptr_t *, unsigned int *, short, const char *, short, char *);
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    // RTLD_NOLOAD finds the library only if it is already in the process, so no second copy is
    // loaded. It still adds a reference, which the dlclose below gives back.
    void *library = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return {};
    const auto sqlInfo = reinterpret_cast<SqlInfo>(dlsym(library, "isc_dsql_sql_info"));
    QString plan;
    // A driver whose handle is not an unsigned integer ends here with an empty plan instead of
    // passing a wrong handle on.
    if (sqlInfo && handle.canConvert<unsigned int>()) {
        unsigned int statement = handle.toUInt();
        intptr_t status[20] = {};
        const char items[] = {22 /* isc_info_sql_get_plan */};
        // The size is passed as a short, so the buffer has to stay below 32768 bytes.
        QByteArray buffer(32000, '\0');
        if (sqlInfo(status, &statement, sizeof items, items, short(buffer.size()), buffer.data()) == 0 && buffer.at(0) == 22) {
            // The reply is the item byte, a two-byte length with the low byte first, then the
            // text: 44 and 1 mean 44 + 256 = 300 bytes. The quint8 casts keep bytes above 127 from
            // turning negative.
            const int length = quint8(buffer.at(1)) | quint8(buffer.at(2)) << 8;
            plan = QString::fromUtf8(buffer.mid(3, length)).trimmed();
        }
    }
    dlclose(library);
    return plan;
}

// ---------------------------------------------------------------------------------------
// UnansweringServer

class UnansweringServer::Acceptor
{
public:
    // Runs the accept loop on a thread started by the last member, so stop_ and accepted_ exist
    // before the loop uses them. Only that thread touches accepted_, hence no lock.
    explicit Acceptor(int listener)
        : thread_([this, listener] {
              while (!stop_) {
                  pollfd p{listener, POLLIN, 0};
                  // The 50 ms limit lets the loop notice stop_ when no client comes; a plain
                  // accept would block the join for good.
                  if (::poll(&p, 1, 50) > 0) {
                      const int fd = ::accept(listener, nullptr, nullptr);
                      if (fd >= 0)
                          accepted_.push_back(fd); // kept open and never written to
                  }
              }
              // The sockets are closed only once the loop has ended, so each client sees an open,
              // silent connection until then.
              for (int fd : accepted_)
                  ::close(fd);
          })
    {
    }
    ~Acceptor()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<int> accepted_;
    std::thread thread_;
};

UnansweringServer::UnansweringServer(Kind kind) : kind_(kind)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is left at 0 for bind, so the system picks a free one. getsockname then writes it
    // into `address`, which the filling connects below use again.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(listener_, 0) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ADD_FAILURE() << "cannot listen on loopback";
        return;
    }
    port_ = ntohs(address.sin_port);
    if (kind_ == AcceptsSilently) {
        acceptor_ = std::make_unique<Acceptor>(listener_);
        return;
    }
    // Nobody accepts: a backlog of 0 holds one finished handshake; the connects after it
    // find the queue full and wait as any later client will.
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because a connect that finds the queue full would otherwise hang this
        // constructor.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        fillers_.push_back(fd);
    }
    // Gives the handshakes time to fill the queue before a test connects.
    QThread::msleep(100);
}

UnansweringServer::~UnansweringServer()
{
    // The acceptor's thread polls the listener, so it is joined before that descriptor is closed
    // and its number can be reused.
    acceptor_.reset();
    for (int fd : fillers_)
        ::close(fd);
    if (listener_ >= 0)
        ::close(listener_);
}

// A test that leaves early, by a failed assertion for instance, must not leave its child running.
ChildCase::~ChildCase()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Runs this same executable with a filter for one case. Both output channels are merged so that
// `output` holds everything in one stream. True means only that the process started; WaitForLine
// tells when the case has got as far as needed.
bool ChildCase::Start(const QString &testCase, const std::vector<std::pair<QString, QString>> &env)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : env)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testCase});
    return process.waitForStarted(10000);
}

// `output` grows over all calls, so a line printed before this call counts at once. The newline in
// the search keeps a half-arrived line from matching. The wait goes on running this process's
// event loop.
bool ChildCase::WaitForLine(const QByteArray &line, int boundMs)
{
    const QByteArray whole = line + '\n';
    const bool settled = QTest::qWaitFor(
        [&] {
            output += process.readAll();
            return output.contains(whole) || process.state() == QProcess::NotRunning;
        },
        boundMs);
    // The child may have printed more just before it ended, so the rest is read before the final
    // check.
    output += process.readAll();
    return settled && output.contains(whole);
}

qint64 ChildCase::EndBy(int signal, int boundMs)
{
    const qint64 pid = process.processId();
    return EndBy([pid, signal] { ::kill(pid_t(pid), signal); }, boundMs);
}

qint64 ChildCase::EndBy(const std::function<void()> &how, int boundMs)
{
    QElapsedTimer clock;
    // The clock starts before `how` runs, so the time `how` itself takes is part of the result.
    clock.start();
    how();
    const bool ended = process.waitForFinished(boundMs);
    const qint64 ms = clock.elapsed();
    output += process.readAll();
    // A child still running at the limit is killed here, so it is gone in either case; what it
    // printed up to then is already in `output`.
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return ms;
}

// Only these fields are set; any other keeps the value it had in `s`.
void SetUpOfficeUser(UserSettings &s)
{
    s.user_id = QStringLiteral("admin");
    s.officeid = QStringLiteral("HQ");
    s.name = QString::fromUtf8("관리자");
    s.DUTY = 1;
    s.READOK = s.WRITEOK = s.DELETEOK = 1;
    s.SHARE = QStringLiteral("1111111111111111111111111");
    s.is_daily_show_month = 0;
}
