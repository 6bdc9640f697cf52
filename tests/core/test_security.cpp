// Who may do what, and where the program keeps what others must not touch: the private
// folders of the database engine and of the single-instance socket, the peer check of that
// socket, the engine opened by an ordinary user, the rights type, stored password hashes,
// the private mode of the settings file, and the ending of the program by a signal.
#include "TestSupport.h"

#include "core/app/Unstartup.h"
#include "core/data/Undm.h"
#include "core/data/Unfirebird.h"
#include "core/platform/PrivateFolder.h"
#include "core/platform/QuitSignals.h"
#include "core/platform/SingleInstance.h"
#include "core/settings/Undbpath.h"
#include "core/settings/Unsettings.h"
#include "core/users/Unpassword.h"
#include "core/users/Unrights.h"
#include "core/ui/Unmessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <cstring>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Serves as user id and group id alike. The setpriv arguments of FirebirdAsUser spell out the same
// 65534, so the two places have to change together.
constexpr uid_t kNobody = 65534;

// Takes the first candidate that has a plugins entry, so the order of the list decides when
// several exist. An empty result means no installation, which the fixture below turns into a skip.
QString FirebirdDistribution()
{
    for (const char *d : {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                          "/usr/lib/firebird/3.0"}) {
        if (QFileInfo::exists(QString::fromLatin1(d) + "/plugins"))
            return QString::fromLatin1(d);
    }
    return {};
}

// Looks at the entry itself, not at what a link points to. The mask keeps the set-id and sticky
// bits, so a folder with mode 01700 does not pass as 0700. The structure starts zeroed, so a path
// that cannot be read gives 0, which matches none of the modes expected here.
mode_t ModeOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Gives the entry to the user and to the group of the same number, without following a link.
// ASSERT_EQ returns only from this helper: the calling test records the failure but runs on.
void Chown(const QString &path, uid_t uid)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, uid), 0) << path.toStdString();
}

// --- Private folders --------------------------------------------------------------------

TEST(PrivateFolder, OnlyTheUsersOwnClosedFolderPasses)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a folder to another user";
    QTemporaryDir dir;
    const QString base = dir.path();
    struct Case
    {
        const char *name;
        // Builds the entry under test at the given path. The "missing" case builds nothing, so
        // MakePrivateFolder has to create the folder itself. The 0755 case sets its mode with
        // chmod because the umask cuts the mode given to mkdir but not the one given to chmod.
        std::function<void(const QString &)> make;
        const char *problem; // part of the reason, empty when the folder passes
    } cases[] = {
        {"missing", [](const QString &) {}, ""},
        {"own 0700", [](const QString &p) { ::mkdir(QFile::encodeName(p).constData(), 0700); }, ""},
        {"own 0755", [](const QString &p) { ::mkdir(QFile::encodeName(p).constData(), 0700); ::chmod(QFile::encodeName(p).constData(), 0755); },
         "open to other users"},
        {"another user's",
         [](const QString &p) {
             ::mkdir(QFile::encodeName(p).constData(), 0700);
             Chown(p, kNobody);
         },
         "belongs to another user"},
        {"a link to an own folder",
         [&base](const QString &p) {
             // The target is an own folder with mode 0700 that would pass by itself, so the
             // refusal can only come from the link.
             const QString target = base + "/link-target";
             ::mkdir(QFile::encodeName(target).constData(), 0700);
             QFile::link(target, p);
         },
         "is a link"},
        {"a file", [](const QString &p) { QFile f(p); f.open(QIODevice::WriteOnly); }, "is not a folder"},
    };
    int i = 0;
    for (const Case &c : cases) {
        // Each case gets a path of its own (case0, case1 and so on), so nothing left by one case
        // can decide the next.
        const QString path = base + QStringLiteral("/case%1").arg(i++);
        c.make(path);
        const QString problem = platform::MakePrivateFolder(path);
        // The text is tested, not the pointer: an empty string literal is still a non-null
        // pointer.
        if (QByteArray(c.problem).isEmpty()) {
            EXPECT_TRUE(problem.isEmpty()) << c.name << ": " << problem.toStdString();
            EXPECT_EQ(ModeOf(path), mode_t(0700)) << c.name;
        } else {
            EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << c.name << ": " << problem.toStdString();
        }
    }
}

TEST(PrivateFolder, RuntimeFolderOfAnotherUserIsRefusedWithTheReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a folder to another user";
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    QString error;
    // The result and the error text go together: a path with an empty error on success, an empty
    // path with a reason on refusal. The folder does not exist yet, so this call also has to
    // create it.
    EXPECT_EQ(platform::PrivateRuntimeFolder(&error), runtime.path() + "/tarnwick");
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(ModeOf(runtime.path() + "/tarnwick"), mode_t(0700));

    // Another local user made the folder first (say, while it was in a shared place).
    QDir(runtime.path() + "/tarnwick").removeRecursively();
    ::mkdir(QFile::encodeName(runtime.path() + "/tarnwick").constData(), 0777);
    // The folder was made with a wide mode as well, yet the reason expected below is the owner, so
    // ownership has to be what gets reported here.
    Chown(runtime.path() + "/tarnwick", kNobody);
    EXPECT_TRUE(platform::PrivateRuntimeFolder(&error).isEmpty());
    EXPECT_TRUE(error.contains(QLatin1String("belongs to another user"))) << error.toStdString();

    // The single instance does not put its socket there.
    EXPECT_TRUE(platform::InstanceSocketName(QStringLiteral("Tarnwick")).isEmpty());
}

TEST(PrivateFolder, SocketLivesInThePrivateFolder)
{
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    EXPECT_EQ(platform::InstanceSocketName(QStringLiteral("Tarnwick")), runtime.path() + "/tarnwick/Tarnwick.socket");
    // Both instances live in this one process. The first stays in scope until the end of the test,
    // so its socket is still being served when the second one tries.
    platform::SingleInstance first(QStringLiteral("Tarnwick"));
    ASSERT_TRUE(first.TryBecomeFirst());
    EXPECT_TRUE(QFileInfo::exists(runtime.path() + "/tarnwick/Tarnwick.socket"));
    platform::SingleInstance second(QStringLiteral("Tarnwick"));
    EXPECT_FALSE(second.TryBecomeFirst());
}

// --- The peer check of the instance socket ---------------------------------------------

TEST(SingleInstancePeer, PeerOfAnotherUserIsTold)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    // The folder above and the socket file after bind are both opened to everyone. On Linux a
    // connecting process must be able to search the folder and write to the socket file, otherwise
    // the child running as nobody would stop with exit code 4.
    const QByteArray path = QFile::encodeName(dir.path() + "/peer.socket");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte is held back from the copy, so the path stays
    // zero-terminated whatever its length.
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::chmod(path.constData(), 0777);
    // Listening starts before the first fork, so a child can connect at once, even before the
    // parent reaches accept.
    ASSERT_EQ(::listen(listener, 4), 0);

    struct Case
    {
        const char *who;
        uid_t uid;
        bool same;
    } cases[] = {{"this user", ::geteuid(), true}, {"nobody", kNobody, false}};
    for (const Case &c : cases) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The group is changed first, because after setuid the process is no longer root and
            // may not change its group. Exit codes 3 and 4 tell which step failed, and _exit keeps
            // the child from running the test program's own exit work.
            if (c.uid != ::geteuid() && (::setgid(c.uid) != 0 || ::setuid(c.uid) != 0))
                ::_exit(3);
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                ::_exit(4);
            // The read blocks until the parent closes the accepted socket, so the peer is still
            // connected while PeerIsThisUser looks at it.
            char byte = 0;
            [[maybe_unused]] const ssize_t n = ::read(s, &byte, 1); // until the server closes
            ::_exit(0);
        }
        const int accepted = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(accepted, 0) << c.who;
        EXPECT_EQ(platform::PeerIsThisUser(accepted), c.same) << c.who;
        ::close(accepted);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.who;
    }
    ::close(listener);
}

// --- The embedded engine's root ---------------------------------------------------------

class FirebirdRootTest : public ::testing::Test
{
protected:
    // A skip or failed assertion here keeps the test body from running, so the tests can rely on a
    // distribution being present and on priv being an own folder with mode 0700.
    void SetUp() override
    {
        dist = FirebirdDistribution();
        if (dist.isEmpty())
            GTEST_SKIP() << "no Firebird installation";
        priv = dir.path() + "/private";
        ASSERT_TRUE(platform::MakePrivateFolder(priv).isEmpty());
    }

    QTemporaryDir dir;
    QString dist;
    QString priv;
    // Filled in by LayOutFirebirdRoot; the paths mean nothing before its first successful call.
    FirebirdFolders folders;
};

TEST_F(FirebirdRootTest, LaidOutPrivateWithLinksIntoTheDistribution)
{
    // LayOutFirebirdRoot returns the reason of a failure and an empty text on success. Comparing
    // with QString() makes a failed test print that reason.
    ASSERT_EQ(LayOutFirebirdRoot(priv, dist, folders), QString());
    EXPECT_EQ(folders.root, priv + "/firebird");
    EXPECT_EQ(folders.lock, priv + "/firebird-lock");
    for (const QString &folder : {folders.root, folders.lock, folders.root + "/intl"})
        EXPECT_EQ(ModeOf(folder), mode_t(0700)) << folder.toStdString();
    EXPECT_EQ(QFile::symLinkTarget(folders.root + "/plugins"), dist + "/plugins");
    // Unlike plugins, these three have to be files of their own. ModeOf does not follow links, so
    // a link would show its own mode here, not that of the file behind it.
    for (const char *file : {"firebird.conf", "intl/fbintl.conf", "intl/libfbintl.so"}) {
        const QString path = folders.root + '/' + file;
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << file;
        EXPECT_EQ(ModeOf(path), mode_t(0600)) << file;
    }
    QFile conf(folders.root + "/firebird.conf");
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(conf.readAll().contains("ServerMode = SuperClassic"));
}

TEST_F(FirebirdRootTest, TamperedEntriesAreReplacedBeforeUse)
{
    // The first layout gives the cases something valid to damage. They run one after another on
    // this same root, and each later layout has to repair what its case changed, not just fill in
    // missing entries.
    ASSERT_EQ(LayOutFirebirdRoot(priv, dist, folders), QString());
    const QString evil = dir.path() + "/evil";
    QDir().mkpath(evil + "/plugins");
    const QString root = folders.root;
    struct Case
    {
        const char *what;
        std::function<void()> tamper;
        std::function<bool()> mended;
    } cases[] = {
        {"plugins pointing at a folder of someone else",
         [&] {
             QFile::remove(root + "/plugins");
             // The false target really exists, so the link resolves. Checking that plugins is
             // present would not notice the change; its target has to be compared.
             QFile::link(evil + "/plugins", root + "/plugins");
         },
         [&] { return QFile::symLinkTarget(root + "/plugins") == dist + "/plugins"; }},
        {"a changed intl library writable by all",
         [&] {
             QFile f(root + "/intl/libfbintl.so");
             // Content and mode are both changed, and the check below wants both restored: a
             // repair that only sets 0600 would leave the wrong bytes in place.
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write("not the library");
             f.close();
             ::chmod(QFile::encodeName(f.fileName()).constData(), 0666);
         },
         [&] {
             // Follows links in the distribution to the real library. If that library is missing,
             // canonicalFilePath gives an empty path, the open fails and the case counts as not
             // mended.
             QFile copy(root + "/intl/libfbintl.so"), real(QFileInfo(dist + "/intl/libfbintl.so").canonicalFilePath());
             return copy.open(QIODevice::ReadOnly) && real.open(QIODevice::ReadOnly) && copy.readAll() == real.readAll()
                    && ModeOf(copy.fileName()) == 0600;
         }},
        {"firebird.conf replaced by a link",
         [&] {
             QFile::remove(root + "/firebird.conf");
             // The target of this link is never created, so the link dangles. An existence test
             // that follows links reports such an entry as missing, although the name is taken.
             QFile::link(evil + "/firebird.conf", root + "/firebird.conf");
         },
         [&] { return !QFileInfo(root + "/firebird.conf").isSymLink() && ModeOf(root + "/firebird.conf") == 0600; }},
    };
    for (const Case &c : cases) {
        c.tamper();
        EXPECT_EQ(LayOutFirebirdRoot(priv, dist, folders), QString()) << c.what;
        EXPECT_TRUE(c.mended()) << c.what;
    }
}

TEST_F(FirebirdRootTest, PrivateFolderOfAnotherUserOrOpenToAllIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a folder to another user";
    struct Case
    {
        const char *what;
        std::function<void()> spoil;
        const char *problem;
    } cases[] = {
        {"owned by nobody", [&] { Chown(priv, kNobody); }, "belongs to another user"},
        {"mode 0777", [&] { ::chmod(QFile::encodeName(priv).constData(), 0777); }, "open to other users"},
    };
    for (const Case &c : cases) {
        // Undoes the previous case, so each one has a single reason for refusal: the 0777 folder
        // belongs to this user again and not to nobody.
        Chown(priv, ::geteuid());
        ::chmod(QFile::encodeName(priv).constData(), 0700);
        c.spoil();
        const QString problem = LayOutFirebirdRoot(priv, dist, folders);
        EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << c.what << ": " << problem.toStdString();
        // This test never lays out a root successfully, so a configuration file could only come
        // from the refused call. Its absence shows that the folder is judged before anything is
        // written into it.
        EXPECT_FALSE(QFileInfo::exists(priv + "/firebird/firebird.conf")) << c.what;
    }
}

// An ordinary user opens a local database through the embedded engine: the engine's
// root and lock folder must be that user's own. The parent runs this test program again
// as nobody with only the child case selected.
TEST(FirebirdAsUserChild, OpensTheLocalDatabase)
{
    // The variable is both the switch and the path of the database. In an ordinary run of the
    // whole test program it is unset and this case skips itself.
    const QString file = EnvOrEmpty("TARNWICK_CHILD_DATABASE");
    if (file.isEmpty())
        GTEST_SKIP() << "run by FirebirdAsUser.OrdinaryUserOpensTheLocalDatabase";
    // Has to come before the connection: the embedded engine takes its root and lock folder from
    // the environment when it starts, and the parent removed both variables.
    ASSERT_EQ(PrepareFirebirdEnvironment(), QString());
    QSqlDatabase db = AddFirebirdConnection(QStringLiteral("child"), file, {TestDbUser(), TestDbPassword()});
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT USERID FROM USERINFO WHERE OID = 'admin_oid'")))
        << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("admin"));
}

TEST(FirebirdAsUser, OrdinaryUserOpensTheLocalDatabase)
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    // QTemporaryDir creates its folder for the owner alone, here root. With 0755 the child can
    // pass through it to the two folders inside, which are handed to nobody.
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString runtime = dir.path() + "/runtime";
    ::mkdir(QFile::encodeName(runtime).constData(), 0700);
    Chown(runtime, kNobody);
    const QString data = dir.path() + "/data";
    ::mkdir(QFile::encodeName(data).constData(), 0700);
    Chown(data, kNobody);
    const QString file = data + "/tarnwickdb.fdb";
    // The copy is made by root and so belongs to root; owner and mode are set afterwards, or the
    // child could not open the file for writing.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARNWICK_TEST_EMPTY_DB), file));
    Chown(file, kNobody);
    ::chmod(QFile::encodeName(file).constData(), 0600);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // If this process has already prepared its own engine folders, the child would inherit paths
    // to folders that are closed to it. Without the two variables it has to lay out its own below
    // the runtime folder.
    env.remove(QStringLiteral("FIREBIRD"));
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("HOME"), runtime);
    env.insert(QStringLiteral("TARNWICK_CHILD_DATABASE"), file);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // setpriv changes both ids and drops root's supplementary groups, so no group right of root
    // carries over. The filter then limits the second run to the child case.
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                 QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=FirebirdAsUserChild.OpensTheLocalDatabase")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Exit code 0 is not enough: a skipped case, or a filter that matches nothing, also ends with
    // 0 but reports 0 passed tests.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    // The engine's folders were made in the user's own runtime folder.
    EXPECT_TRUE(QFileInfo::exists(runtime + "/tarnwick/firebird/firebird.conf"));
    EXPECT_TRUE(QFileInfo(runtime + "/tarnwick/firebird-lock").isDir());
}

// Every embedded connection has a page cache of its own, filled as pages are read: the engine
// itself tells the size it took from the root the program laid out.
TEST(FirebirdPageCache, AnEmbeddedConnectionKeepsAtMostAThousandPages)
{
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        GTEST_SKIP() << "the engine's root is not the program's own here";
    TempProgramFolder folder;
    const QString file = CopyEmptyDatabase(folder.Path());
    // Both connections stay open until the second loop, so they exist side by side. The limit
    // holds for each: 1024 pages of 8192 bytes are 8 MiB, 16 MiB for the two.
    for (const char *name : {"cache-read", "cache-update"}) {
        QSqlDatabase db = OpenTestDatabase(file, QLatin1String(name));
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT MON$PAGE_BUFFERS, MON$PAGE_SIZE FROM MON$DATABASE")))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1024) << name;
        EXPECT_EQ(q.value(1).toInt(), 8192) << name;
    }
    for (const char *name : {"cache-read", "cache-update"}) {
        // Passing false fetches the connection without opening it again. The handle is a temporary
        // that is gone before removeDatabase, which needs a name that no handle still uses; db and
        // q above ended with their loop pass for the same reason.
        QSqlDatabase::database(QLatin1String(name), false).close();
        QSqlDatabase::removeDatabase(QLatin1String(name));
    }
}

// --- Rights -------------------------------------------------------------------------------

TEST(RightsType, NamedRightsFromTheRightsString)
{
    // Duty alone decides the administrator flag; each other right has its own place in the string.
    // In the row with a single 1, that digit stands at place 18, counted from 1, and grants only
    // allLogs. A place that is blank or beyond the end falls back to that right's default, so
    // "0000100001" still gives cash and allLogs.
    struct Case
    {
        const char *share;
        int duty;
        bool admin, schedule, customers, cash, calls, worklog, allLogs;
    } cases[] = {
        // a new user's string: 0 everywhere but the six rights
        {"00001000010001011100", 0, false, true, true, true, true, true, true},
        {"1111111111111111111111111", 1, true, true, true, true, true, true, true},
        {"0000000000000000000000000", 0, false, false, false, false, false, false, false},
        // blanks (a row from before these rights) keep schedule, cash book and all logs only
        {"                         ", 0, false, true, false, true, false, false, true},
        {"", 0, false, true, false, true, false, false, true},
        {"0000100001", 0, false, true, true, true, false, false, true}, // short string
        {"00000000000000000100", 0, false, false, false, false, false, false, true},
        {"11111111111111111011111", 0, false, true, true, true, true, true, false},
    };
    for (const Case &c : cases) {
        const Rights r(c.duty, QString::fromLatin1(c.share));
        EXPECT_EQ(r.Administrator(), c.admin) << c.share;
        EXPECT_EQ(r.Schedule(), c.schedule) << c.share;
        EXPECT_EQ(r.CustomerStatistics(), c.customers) << c.share;
        EXPECT_EQ(r.CashBook(), c.cash) << c.share;
        EXPECT_EQ(r.CallStatistics(), c.calls) << c.share;
        EXPECT_EQ(r.WorkLog(), c.worklog) << c.share;
        EXPECT_EQ(r.WorkLogOfAllUsers(), c.allLogs) << c.share;
    }
}

// --- Stored passwords ---------------------------------------------------------------------

TEST(PasswordHash, NewHashesUseTheCurrentCountAndOldOnesStillPass)
{
    // The real count, not the test programs' small one.
    SetPasswordIterationsForTests(0);
    // The count is shared by the whole process. The destructor puts the small one back even if an
    // assertion ends the test early; otherwise later tests would hash with the full count.
    struct Restore
    {
        ~Restore() { SetPasswordIterationsForTests(TARNWICK_TEST_HASH_ITERATIONS); }
    } restore;
    const QString fresh = HashPassword(QStringLiteral("secret1"));
    EXPECT_EQ(PasswordHashIterations(fresh), 600000);
    EXPECT_FALSE(PasswordNeedsRehash(fresh));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("secret1"), fresh));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("secret2"), fresh));

    // A hash of the earlier scheme (10000 iterations) verifies and asks to be replaced.
    const QString old = "pbkdf2-sha256$10000$5461726e7769636b2d61646d696e2d31$"
                        "417a958a270f3222eef95770c4a62fe6d5ce503153ac059a96fcab9b099efe9a";
    // The count is read from the stored text itself, its second field. That is why this hash still
    // verifies with 10000 rounds while new ones are made with 600000.
    EXPECT_EQ(PasswordHashIterations(old), 10000);
    EXPECT_TRUE(PasswordNeedsRehash(old));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("dovrenix"), old));
}

TEST(PasswordHash, DeliveredAdminRowHasItsOwnSaltAndTheCurrentCount)
{
    TempProgramFolder folder;
    // The database the build delivers, not the tests' copy with its cheap admin hash.
    const QString file = folder.File(QStringLiteral("delivered.fdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARNWICK_DELIVERED_DB), file));
    // QFile::copy takes over the permissions of its source, so a delivered file that is read-only
    // would give a read-only copy. The owner's read and write rights are therefore set explicitly.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QSqlDatabase db = OpenTestDatabase(file, QStringLiteral("delivered"));
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT USERPWD FROM USERINFO WHERE OID = 'admin_oid'")));
    ASSERT_TRUE(q.next());
    const QString stored = q.value(0).toString();
    q.finish();
    db.close();
    // The same count as for a fresh hash in the test above: when the current count is raised, the
    // delivered database has to be built again with it.
    EXPECT_EQ(PasswordHashIterations(stored), 600000);
    EXPECT_TRUE(VerifyPassword(QStringLiteral("dovrenix"), stored));
    // Not the salt every installation once shared.
    EXPECT_FALSE(stored.contains(QLatin1String("5461726e7769636b2d61646d696e2d31"))) << stored.toStdString();
}

// --- The settings file holds passwords: mode 0600 ------------------------------------------

TEST(SettingsFileMode, TarnwickIniIsWrittenPrivate)
{
    TempProgramFolder folder;
    struct Case
    {
        const char *what;
        bool exists;
        mode_t before;
    } cases[] = {{"new file", false, 0}, {"file left readable by all", true, 0644}, {"file writable by all", true, 0666}};
    for (const Case &c : cases) {
        QFile::remove(TarnwickIniPath());
        if (c.exists) {
            // The file holds a single key, so the save has many missing keys to add and really
            // writes. A save that kept the mode of the old file would leave 0644 or 0666 and fail
            // the check below.
            folder.WriteFile(QStringLiteral("system/Tarnwick.ini"), "[USER_INFO]\r\nuser_id=kim\r\n");
            ::chmod(QFile::encodeName(TarnwickIniPath()).constData(), c.before);
        }
        UserSettings s;
        LoadUserSettings(s);
        s.user_pwd = QStringLiteral("secret");
        EXPECT_TRUE(SaveUserSettings(s)) << c.what;
        EXPECT_EQ(ModeOf(TarnwickIniPath()), mode_t(0600)) << c.what;
    }
}

TEST(SettingsFileMode, AFailedSaveIsReported)
{
    TempProgramFolder folder;
    // A folder where the file should be: no write can succeed, whoever runs the test.
    QDir().mkpath(TarnwickIniPath());
    // The store tells the user of a file it cannot read once, in a box: here the box's text.
    QStringList told;
    SetMessageSink([&told](const QString &text) { told << text; });
    UserSettings s;
    EXPECT_FALSE(SaveUserSettings(s));
    // The sink holds a reference to told and would outlive this test, so it is cleared before told
    // goes out of scope.
    SetMessageSink({});
    EXPECT_LE(told.size(), 1);
}

// --- Signals ------------------------------------------------------------------------------

// The child: the database client is loaded and connected (it puts its own handlers in
// place), then ours go on top; SIGTERM must end the event loop and the program must close
// its connection and record that it did.
TEST(QuitSignalsChild, EndsOnTermAfterTheDatabaseConnected)
{
    // Works like the database child: unset in an ordinary run, otherwise the common start of the
    // names of the two files, .ready and .closed, through which the child reports to its parent.
    const QString marker = EnvOrEmpty("TARNWICK_CHILD_SIGNAL_MARKER");
    if (marker.isEmpty())
        GTEST_SKIP() << "run by QuitSignals.TermClosesTheProgramLikeItsExit";
    TempProgramFolder folder;
    CopyEmptyDatabase(folder.Path());
    folder.WriteFile(QStringLiteral("system/Tarnwick.ini"), DatabasePathIni(folder));
    TDm dm;
    dm.connectErrorNotice = [] {};
    platform::QuitSignals quitSignals;
    quitSignals.Install();
    QObject::connect(&quitSignals, &platform::QuitSignals::QuitRequested, [] { CloseProgramOnSignal(); });
    // Connecting can replace the handlers installed above, so they are installed again whenever
    // the connection label changes. Install must therefore bear being called repeatedly.
    QObject::connect(&dm, &TDm::ConnectionLabelChanged, &quitSignals, [&quitSignals] { quitSignals.Install(); });
    ASSERT_TRUE(dm.ConnectDatabase(true)) << dm.LastConnectError.toStdString();
    // Created only once the connection stands, because the parent sends its signal as soon as it
    // sees this file.
    QFile ready(marker + ".ready");
    ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
    ready.close();
    // If no signal ends the loop, it ends after 20 s with code 7. The assertion on the code then
    // returns before .closed is written.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(7); });
    const int code = QCoreApplication::exec();
    ASSERT_EQ(code, 0);
    dm.DisconnectDatabase();
    QFile closed(marker + ".closed");
    ASSERT_TRUE(closed.open(QIODevice::WriteOnly));
    // Records which signal arrived, for example 15 for SIGTERM on Linux, so the parent can tell
    // that this signal, and not some other quit, ended the loop.
    closed.write(QByteArray::number(quitSignals.Received()));
}

TEST(QuitSignals, TermClosesTheProgramLikeItsExit)
{
    struct Case
    {
        const char *name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString marker = dir.path() + "/child";
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARNWICK_CHILD_SIGNAL_MARKER"), marker);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=QuitSignalsChild.EndsOnTermAfterTheDatabaseConnected")});
        ASSERT_TRUE(child.waitForStarted()) << c.name;
        QElapsedTimer waited;
        waited.start();
        // Stops at the marker, after 30 s, or as soon as the child has died, so a child that fails
        // early does not cost the full wait. qWait runs the event loop, which keeps the process
        // state current.
        while (!QFileInfo::exists(marker + ".ready") && waited.elapsed() < 30000 && child.state() == QProcess::Running)
            QTest::qWait(50);
        ASSERT_TRUE(QFileInfo::exists(marker + ".ready")) << c.name << child.readAll().toStdString();
        ::kill(pid_t(child.processId()), c.signal);
        // Shorter than the child's own 20 s timer, so a child that ignores the signal fails here.
        ASSERT_TRUE(child.waitForFinished(15000)) << c.name;
        const QByteArray output = child.readAll();
        // A process ended by the default action of a signal counts as crashed. NormalExit shows
        // that the signal was caught and the program left by its regular way out.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << c.name << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << c.name << output.toStdString();
        QFile closed(marker + ".closed");
        ASSERT_TRUE(closed.open(QIODevice::ReadOnly)) << c.name << output.toStdString();
        EXPECT_EQ(closed.readAll().toInt(), c.signal) << c.name;
    }
}

} // namespace
