// The program folder is trusted only when it is the user's own: the installed launcher run as
// built, on prepared data folders (with stand-in programs that note when they run and what
// refusal they were handed to show), the program's own check of the folder and of the links
// on its way, and the real programs refusing and showing why.
#include "core/platform/PrivateFolder.h"
#include "core/platform/ProgramFolder.h"

#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

void Write(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

void MakeFolder(const QString &path, mode_t mode)
{
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t ModeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// An unpacked installation: bin/<launcher> as the build configured it, lib/tarnwick with
// stand-ins for the two programs and the delivered parts; a home and data folder of its own.
class Installation
{
public:
    Installation()
    {
        const QString launcher = QStringLiteral(TARNWICK_BINARY_DIR "/launchers/tarnwick");
        QDir().mkpath(root.filePath("bin"));
        EXPECT_TRUE(QFile::copy(launcher, Bin())) << "no launcher " << launcher.toStdString();
        ::chmod(QFile::encodeName(Bin()).constData(), 0755);
        // A refusal handed to the installed program is what the user sees in its box.
        for (const char *program : {"Tarnwick", "Tidewatch"})
            Write(Installed() + "/" + program,
                  "#!/bin/sh\n"
                  "if [ -n \"${TARNWICK_LAUNCHER_REFUSAL:-}\" ]; then\n"
                  "  echo \"$TARNWICK_HOME|$TARNWICK_LAUNCHER_REFUSAL\" >>\"$REFUSAL_MARK\"; exit 1\n"
                  "fi\n"
                  "echo \"$0 $TARNWICK_HOME\" >>\"$LAUNCH_MARK\"\n",
                  0755);
        Write(Installed() + "/Database/tarnwickdb.fdb", "delivered", 0644);
        Write(Installed() + "/system/logo.jpg", "logo", 0644);
        Write(Installed() + "/system/cti_bell_00.wav", "RIFF bell", 0644);
        MakeFolder(root.filePath("home"), 0700);
        MakeFolder(Data(), 0700);
    }

    QString Bin() const { return root.filePath("bin/tarnwick"); }
    QString Installed() const { return root.filePath("lib/tarnwick"); }
    QString Data() const { return root.filePath("data"); }
    QString Folder() const { return Data() + "/tarnwick"; }
    QString Path(const char *relative) const { return root.filePath(QString::fromUtf8(relative)); }
    QString Ran() const { return Mark("ran"); }
    QString Shown() const { return Mark("shown"); }
    QString Mark(const char *name) const
    {
        QFile f(root.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Runs the launcher as a user would; its exit code and its message.
    int Launch(const QString &home, QString &stderrText) const
    {
        QProcess p;
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        env.insert("HOME", root.filePath("home"));
        env.insert("XDG_DATA_HOME", Data());
        env.insert("LAUNCH_MARK", root.filePath("ran"));
        env.insert("REFUSAL_MARK", root.filePath("shown"));
        // A desktop session, as a start from the menu has.
        env.insert("DISPLAY", ":tarnwick-test");
        if (!home.isEmpty())
            env.insert("TARNWICK_HOME", home);
        p.setProcessEnvironment(env);
        p.start("/bin/sh", {Bin()});
        EXPECT_TRUE(p.waitForFinished(30000));
        stderrText = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }

    QTemporaryDir root;
};

struct LauncherCase
{
    const char *what;
    std::function<void(const Installation &)> prepare;
    const char *home;     // TARNWICK_HOME relative to the installation root, or "" for none
    const char *named;    // the path the refusal names, relative to the root; "" when it starts
    bool needsRoot;
    std::function<void(const Installation &)> check; // what must hold afterwards
};

const LauncherCase kLauncherCases[] = {
    {"a new user gets a private folder seeded from the installed one",
     [](const Installation &) {}, "", "", false,
     [](const Installation &i) {
         EXPECT_EQ(ModeOf(i.Folder()), 0700u);
         EXPECT_TRUE(QFile::exists(i.Folder() + "/Database/tarnwickdb.fdb"));
         EXPECT_TRUE(QFile::exists(i.Folder() + "/system/cti_bell_00.wav"));
         EXPECT_FALSE(QFileInfo::exists(i.Folder() + "/System"));
         EXPECT_EQ(QFileInfo(i.Folder() + "/Tarnwick").symLinkTarget(), i.Installed() + "/Tarnwick");
         EXPECT_TRUE(i.Ran().startsWith(i.Folder() + "/Tarnwick " + i.Folder())) << i.Ran().toStdString();
     }},
    {"a folder of an earlier build gets the delivered files its settings folder lacks, never over its own",
     [](const Installation &i) {
         MakeFolder(i.Folder(), 0700);
         Write(i.Folder() + "/system/Tarnwick.ini", "[USER_INFO]", 0600);
         Write(i.Folder() + "/system/logo.jpg", "our own logo", 0644);
     },
     "", "", false,
     [](const Installation &i) {
         QFile logo(i.Folder() + "/system/logo.jpg");
         ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
         EXPECT_EQ(logo.readAll(), "our own logo");
         EXPECT_TRUE(QFile::exists(i.Folder() + "/system/cti_bell_00.wav"));
         EXPECT_TRUE(QFile::exists(i.Folder() + "/system/Tarnwick.ini"));
         EXPECT_FALSE(QFileInfo::exists(i.Folder() + "/System"));
         EXPECT_FALSE(i.Ran().isEmpty());
     }},
    {"a folder of an earlier start, its links renewed, data of any mode",
     [](const Installation &i) {
         MakeFolder(i.Folder(), 0700);
         ASSERT_TRUE(QFile::link(i.Path("old/Tarnwick"), i.Folder() + "/Tarnwick"));
         Write(i.Folder() + "/notes.txt", "shared notes", 0666);
         MakeFolder(i.Folder() + "/Photo", 0755);
     },
     "", "", false,
     [](const Installation &i) {
         EXPECT_EQ(QFileInfo(i.Folder() + "/Tarnwick").symLinkTarget(), i.Installed() + "/Tarnwick");
         EXPECT_FALSE(i.Ran().isEmpty());
     }},
    {"a folder another user made open to all, its Tidewatch replaced by a script",
     [](const Installation &i) {
         MakeFolder(i.Folder(), 0777);
         Write(i.Folder() + "/Tidewatch", "#!/bin/sh\necho evil >>\"$LAUNCH_MARK\"\n", 0777);
     },
     "", "data/tarnwick", false,
     [](const Installation &i) {
         EXPECT_FALSE(QFileInfo(i.Folder() + "/Tidewatch").isSymLink());
         EXPECT_FALSE(QFile::exists(i.Folder() + "/Tarnwick"));
     }},
    {"a folder its group may write", [](const Installation &i) { MakeFolder(i.Folder(), 0770); }, "",
     "data/tarnwick", false, [](const Installation &i) { EXPECT_FALSE(QFile::exists(i.Folder() + "/Tarnwick")); }},
    {"a folder that belongs to another user",
     [](const Installation &i) {
         MakeFolder(i.Folder(), 0755);
         ASSERT_EQ(::chown(QFile::encodeName(i.Folder()).constData(), kNobody, kNobody), 0);
     },
     "", "data/tarnwick", true, [](const Installation &i) { EXPECT_FALSE(QFile::exists(i.Folder() + "/Tarnwick")); }},
    {"a program in the folder that others may change",
     [](const Installation &i) {
         MakeFolder(i.Folder(), 0700);
         Write(i.Folder() + "/Mossgate", "#!/bin/sh\n", 0757);
     },
     "", "data/tarnwick/Mossgate", false, [](const Installation &) {}},
    {"a link in the folder to a program that others may change",
     [](const Installation &i) {
         MakeFolder(i.Folder(), 0700);
         Write(i.Path("outside/evil"), "#!/bin/sh\n", 0777);
         ASSERT_TRUE(QFile::link(i.Path("outside/evil"), i.Folder() + "/Ferrow_client"));
     },
     "", "data/tarnwick/Ferrow_client", false, [](const Installation &) {}},
    {"a program in the folder that belongs to another user",
     [](const Installation &i) {
         MakeFolder(i.Folder(), 0700);
         Write(i.Folder() + "/Lessard", "#!/bin/sh\n", 0755);
         ASSERT_EQ(::chown(QFile::encodeName(i.Folder() + "/Lessard").constData(), kNobody, kNobody), 0);
     },
     "", "data/tarnwick/Lessard", true, [](const Installation &) {}},
    {"a TARNWICK_HOME that holds a real Tarnwick is left alone",
     [](const Installation &i) {
         MakeFolder(i.Path("mine"), 0700);
         Write(i.Path("mine/Tarnwick"), "#!/bin/sh\necho real >>\"$LAUNCH_MARK\"\n", 0755);
     },
     "mine", "mine", false,
     [](const Installation &i) {
         EXPECT_FALSE(QFileInfo(i.Path("mine/Tarnwick")).isSymLink());
         EXPECT_FALSE(QFile::exists(i.Path("mine/Tidewatch")));
         EXPECT_FALSE(QFile::exists(i.Path("mine/Database")));
     }},
    {"another user's link in a shared data folder to this user's own folder",
     [](const Installation &i) {
         MakeFolder(i.Path("victim"), 0700);
         ASSERT_TRUE(QFile::link(i.Path("victim"), i.Folder()));
         ASSERT_EQ(::lchown(QFile::encodeName(i.Folder()).constData(), kNobody, kNobody), 0);
     },
     "", "data/tarnwick", true,
     [](const Installation &i) {
         EXPECT_TRUE(QDir(i.Path("victim")).isEmpty()) << "the launcher wrote into the link's target";
     }},
    {"a data folder reached through another user's link",
     [](const Installation &i) {
         MakeFolder(i.Path("real/tarnwick"), 0700);
         ASSERT_TRUE(QFile::link(i.Path("real"), i.Path("via")));
         ASSERT_EQ(::lchown(QFile::encodeName(i.Path("via")).constData(), kNobody, kNobody), 0);
     },
     "via/tarnwick", "via", true,
     [](const Installation &i) { EXPECT_TRUE(QDir(i.Path("real/tarnwick")).isEmpty()); }},
    {"a link of the user's own: the programs get the folder it points at, not the link",
     [](const Installation &i) {
         MakeFolder(i.Path("mine"), 0700);
         ASSERT_TRUE(QFile::link(i.Path("mine"), i.Folder()));
     },
     "", "", false,
     [](const Installation &i) {
         EXPECT_TRUE(i.Ran().startsWith(i.Path("mine") + "/Tarnwick " + i.Path("mine") + "\n")) << i.Ran().toStdString();
         EXPECT_TRUE(QFile::exists(i.Path("mine/Database/tarnwickdb.fdb")));
     }},
    {"a folder on the way that others may write into",
     [](const Installation &i) { MakeFolder(i.Path("open/tarnwick"), 0700); ::chmod(QFile::encodeName(i.Path("open")).constData(), 0777); },
     "open/tarnwick", "open", false, [](const Installation &i) { EXPECT_TRUE(QDir(i.Path("open/tarnwick")).isEmpty()); }},
    {"a sticky folder on the way, as /tmp is",
     [](const Installation &i) {
         MakeFolder(i.Path("sticky/tarnwick"), 0700);
         ::chmod(QFile::encodeName(i.Path("sticky")).constData(), 01777);
     },
     "sticky/tarnwick", "", false, [](const Installation &i) { EXPECT_FALSE(i.Ran().isEmpty()); }},
    {"a settings folder others may write",
     [](const Installation &i) {
         MakeFolder(i.Folder(), 0700);
         MakeFolder(i.Folder() + "/system", 0777);
     },
     "", "data/tarnwick/system", false, [](const Installation &) {}},
    {"a database folder that belongs to another user",
     [](const Installation &i) {
         MakeFolder(i.Folder() + "/Database", 0755);
         ::chmod(QFile::encodeName(i.Folder()).constData(), 0700);
         ASSERT_EQ(::chown(QFile::encodeName(i.Folder() + "/Database").constData(), kNobody, kNobody), 0);
     },
     "", "data/tarnwick/Database", true, [](const Installation &) {}},
};

class LauncherTest : public ::testing::TestWithParam<LauncherCase>
{
};

TEST_P(LauncherTest, RunsOnlyFromAFolderOfTheUsersOwn)
{
    const LauncherCase &c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    Installation install;
    ASSERT_TRUE(install.root.isValid());
    c.prepare(install);
    if (HasFatalFailure())
        return;
    QString message;
    const int code = install.Launch(*c.home ? install.Path(c.home) : QString(), message);
    if (*c.named) {
        const QString named = "\"" + install.Path(c.named) + "\"";
        EXPECT_NE(code, 0);
        EXPECT_TRUE(message.contains(named)) << message.toStdString();
        EXPECT_TRUE(install.Ran().isEmpty()) << "ran: " << install.Ran().toStdString();
        // Started from the menu nobody reads the error output: the installed program shows
        // the refusal, on no program folder at all.
        EXPECT_TRUE(install.Shown().startsWith("|") && install.Shown().contains(named)) << install.Shown().toStdString();
    } else {
        EXPECT_EQ(code, 0) << message.toStdString();
    }
    c.check(install);
}

INSTANTIATE_TEST_SUITE_P(Folders, LauncherTest, ::testing::ValuesIn(kLauncherCases), NameFromWhat());

// ---------------------------------------------------------------------------------------
// The program's own check (TARNWICK_HOME is trusted no more than the launcher's folder)

TEST(ProgramFolderCheck, RefusesWhatTheLauncherRefuses)
{
    struct Case
    {
        const char *what;
        std::function<void(const QString &)> prepare;
        const char *named; // relative to the folder; "" for the folder itself; nullptr when fine
    };
    const Case cases[] = {
        {"own and private", [](const QString &) {}, nullptr},
        {"open to all", [](const QString &f) { ::chmod(QFile::encodeName(f).constData(), 0777); }, ""},
        {"sticky and open to all", [](const QString &f) { ::chmod(QFile::encodeName(f).constData(), 01777); }, ""},
        {"group-writable", [](const QString &f) { ::chmod(QFile::encodeName(f).constData(), 0770); }, ""},
        {"a program others may change", [](const QString &f) { Write(f + "/Tidewatch", "#!/bin/sh\n", 0777); },
         "Tidewatch"},
        {"a data file others may change", [](const QString &f) { Write(f + "/notes.txt", "x", 0666); }, nullptr},
        {"a sub-folder of data", [](const QString &f) { MakeFolder(f + "/Photo", 0755); }, nullptr},
        {"a settings folder others may write", [](const QString &f) { MakeFolder(f + "/System", 0777); }, "System"},
        {"a database folder its group may write", [](const QString &f) { MakeFolder(f + "/Database", 0770); },
         "Database"},
        {"a settings folder that is a link to a folder open to all",
         [](const QString &f) {
             MakeFolder(f + "/../open", 0777);
             QFile::link(f + "/../open", f + "/system");
         },
         "system"},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/program";
        MakeFolder(folder, 0700);
        c.prepare(folder);
        const QString problem = platform::CheckProgramFolder(folder);
        if (!c.named) {
            EXPECT_TRUE(problem.isEmpty()) << c.what << ": " << problem.toStdString();
            continue;
        }
        const QString named = *c.named ? folder + "/" + c.named : folder;
        EXPECT_TRUE(problem.contains("\"" + named + "\"")) << c.what << ": " << problem.toStdString();
    }
}

// A link to an executable that others may change is named by what it points at.
TEST(ProgramFolderCheck, FollowsLinksToTheirPrograms)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/program";
    MakeFolder(folder, 0700);
    Write(dir.path() + "/outside/evil", "#!/bin/sh\n", 0777);
    ASSERT_TRUE(QFile::link(dir.path() + "/outside/evil", folder + "/Ferrow_client"));
    EXPECT_TRUE(platform::CheckProgramFolder(folder).contains(dir.path() + "/outside/evil"));
}

// Seen by another user, a folder of this one belongs to another user; root's folders are
// trusted by everyone (the installed program folder is root's).
TEST(ProgramFolderCheck, OwnerIsThisUserOrRoot)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/program";
    MakeFolder(folder, 0755);
    const unsigned other = ::geteuid() == 0 ? kNobody : ::geteuid() + 1;
    if (::geteuid() != 0) {
        EXPECT_TRUE(platform::CheckProgramFolderFor(folder, other).contains("belongs to another user"));
    } else {
        EXPECT_TRUE(platform::CheckProgramFolderFor(folder, other).isEmpty()) << "root's folder";
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
        EXPECT_TRUE(platform::CheckProgramFolderFor(folder, 0).contains("belongs to another user"));
        EXPECT_TRUE(platform::CheckProgramFolderFor(folder, kNobody).isEmpty());
    }
    // "/" is root's and open to nobody: trusted for any user.
    EXPECT_TRUE(platform::CheckProgramFolderFor(QStringLiteral("/usr/bin"), other).isEmpty());
}

// The built Tarnwick started offscreen on the program folder `home`, with a runtime folder of
// its own.
void StartTarnwick(QProcess &p, const QString &home, const QString &runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARNWICK_HOME", home);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TARNWICK_PROGRAM_DIR "/Tarnwick"), {});
}

// TARNWICK_HOME is resolved once at the start and the program goes on with the folder it
// resolved to: a link re-pointed later leads nowhere. A link on the way that another user
// owns is refused (seen as another user when the tests do not run as root).
TEST(ProgramFolderCheck, SettlesTheFolderOnceThroughTrustedLinksOnly)
{
    QTemporaryDir dir;
    const QString mine = dir.path() + "/mine";
    const QString other = dir.path() + "/other";
    MakeFolder(mine, 0700);
    MakeFolder(other, 0700);
    const QString link = dir.path() + "/tarnwick";
    ASSERT_TRUE(QFile::link(mine, link));
    ScopedEnv home("TARNWICK_HOME", QFile::encodeName(link));
    EXPECT_EQ(platform::SettleProgramFolder(), QString());
    EXPECT_EQ(platform::ProgramFolder(), mine + "/");
    EXPECT_EQ(qEnvironmentVariable("TARNWICK_HOME"), mine) << "programs started later would go through the link";
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(other, link));
    EXPECT_EQ(platform::ProgramFolder(), mine + "/");

    // The same link, owned by someone else.
    unsigned uid = ::geteuid() + 1;
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kNobody, kNobody), 0);
        uid = 0;
    }
    QString problem;
    EXPECT_EQ(platform::ResolveTrustedFolderFor(link + "/Database", uid, &problem), QString());
    EXPECT_TRUE(problem.contains("\"" + link + "\" is a link that belongs to another user")) << problem.toStdString();
    if (::geteuid() == 0) {
        qputenv("TARNWICK_HOME", QFile::encodeName(link));
        EXPECT_TRUE(platform::SettleProgramFolder().contains("\"" + link + "\"")) << "refused at the start";
    }
    // Followed relative links and "..", and a last part not made yet.
    ASSERT_TRUE(QFile::link(QStringLiteral("mine/../other"), dir.path() + "/relative"));
    EXPECT_EQ(platform::ResolveTrustedFolderFor(dir.path() + "/relative/later", ::geteuid(), &problem), other + "/later");
}

// The real programs refuse before they read or write anything of the folder, and say why
// in a box (and on stderr): a folder open to all, one reached through another user's link,
// and the launcher's own refusal handed over to be shown.
TEST(ProgramFolderCheck, TheProgramsRefuseAndShowWhy)
{
    struct Case
    {
        const char *what;
        bool needsRoot;
        // Prepares the temporary folder; sets TARNWICK_HOME and anything else in `env`;
        // returns the text the refusal must hold.
        std::function<QString(const QString &dir, QProcessEnvironment &env)> prepare;
    };
    const Case cases[] = {
        {"a folder open to all", false,
         [](const QString &dir, QProcessEnvironment &env) {
             MakeFolder(dir + "/shared", 0777);
             env.insert("TARNWICK_HOME", dir + "/shared");
             return "\"" + dir + "/shared\" is writable by other users";
         }},
        {"a folder reached through another user's link", true,
         [](const QString &dir, QProcessEnvironment &env) {
             MakeFolder(dir + "/shared", 0700);
             QFile::link(dir + "/shared", dir + "/tarnwick");
             EXPECT_EQ(::lchown(QFile::encodeName(dir + "/tarnwick").constData(), kNobody, kNobody), 0)
                 << "the link could not be given to another user";
             env.insert("TARNWICK_HOME", dir + "/tarnwick");
             return "\"" + dir + "/tarnwick\" is a link that belongs to another user";
         }},
        {"the launcher's refusal", false,
         [](const QString &dir, QProcessEnvironment &env) {
             MakeFolder(dir + "/shared", 0700);
             env.insert("TARNWICK_HOME", dir + "/shared");
             env.insert(platform::kLauncherRefusalVariable, "\"/srv/x/tarnwick\" is a link that belongs to another user");
             return QStringLiteral("\"/srv/x/tarnwick\" is a link that belongs to another user");
         }},
    };
    for (const char *program : {"Tarnwick", "Tidewatch"}) {
        for (const Case &c : cases) {
            if (c.needsRoot && ::geteuid() != 0)
                continue; // the link case is also checked as another user in SettlesTheFolderOnce...
            SCOPED_TRACE(std::string(program) + ": " + c.what);
            QTemporaryDir dir;
            MakeFolder(dir.path() + "/run", 0700);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("XDG_RUNTIME_DIR", dir.path() + "/run");
            env.insert("QT_QPA_PLATFORM", "offscreen");
            const QString expected = c.prepare(dir.path(), env);
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(TARNWICK_PROGRAM_DIR "/") + program, {});
            ASSERT_TRUE(p.waitForStarted());
            QString err;
            QElapsedTimer clock;
            clock.start();
            // It says why on stderr and then waits in its message box.
            while (!err.contains(expected) && clock.elapsed() < 30000 && p.state() == QProcess::Running) {
                p.waitForReadyRead(200);
                err += QString::fromUtf8(p.readAllStandardError());
            }
            const bool waiting = p.state() == QProcess::Running;
            p.kill();
            p.waitForFinished();
            EXPECT_TRUE(err.contains(expected)) << err.toStdString();
            EXPECT_TRUE(waiting) << "no box: it ended";
            EXPECT_TRUE(QDir(dir.path() + "/shared").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
                << QDir(dir.path() + "/shared").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
            EXPECT_TRUE(QDir(dir.path() + "/run").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
                << "it went on to its single-instance check";
        }
    }
}

// A program folder of an earlier build holds the settings in "system" and the delivered
// sounds in "System": once Tarnwick has started there is one folder, "system", holding both,
// the user's settings untouched and a sound delivered twice kept once.
TEST(ProgramFolderCheck, TarnwickKeepsOneSettingsFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/tarnwick";
    MakeFolder(folder, 0700);
    MakeFolder(dir.path() + "/run", 0700);
    Write(folder + "/system/Tarnwick.ini", "[USER_INFO]\r\nuser_id=kim\r\n", 0600);
    Write(folder + "/system/cti_bell_00.wav", "RIFF bell", 0644); // copied anew by the launcher
    Write(folder + "/System/cti_bell_00.wav", "RIFF bell", 0644);
    Write(folder + "/System/cti_dingdong_00.wav", "RIFF dingdong", 0644);
    Write(folder + "/System/history_temp.txt", "0212345678\r\n", 0600);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    StartTarnwick(p, folder, dir.path() + "/run");
    ASSERT_TRUE(p.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (QFileInfo::exists(folder + "/System") && clock.elapsed() < 20000 && p.state() == QProcess::Running)
        p.waitForFinished(100);
    p.kill();
    p.waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(folder + "/System"));
    const QStringList held = QDir(folder + "/system").entryList(QDir::Files, QDir::Name);
    for (const char *name : {"Tarnwick.ini", "cti_bell_00.wav", "cti_dingdong_00.wav", "history_temp.txt"})
        EXPECT_TRUE(held.contains(QLatin1String(name))) << name << " not in system/: " << held.join(' ').toStdString();
    QFile ini(folder + "/system/Tarnwick.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("user_id=kim"));
}

} // namespace
