// The database engine's guesses at the ICU library's name are answered without a search of the
// library folders; every other library a program asks for loads as before.
#include "core/platform/LibraryLookup.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <link.h>

namespace {

// The file name of an ICU library this process already holds (Qt's), e.g. "libicuuc.so.72".
std::string LoadedLibraryNamed(const char *prefix)
{
    struct Search
    {
        const char *prefix;
        std::string found;
    } search{prefix, {}};
    // The callback captures nothing, so it can pass as a plain C function pointer, and its state
    // travels through the data pointer. Returning 1 ends the walk at the first match; 0 moves on
    // to the next loaded object.
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            // Only the file name is compared: "/usr/lib/libicuuc.so.72" is cut to
            // "libicuuc.so.72", and rfind from position 0 then acts as a starts-with test. A name
            // without a slash is used whole.
            const size_t slash = path.rfind('/');
            const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
            if (name.rfind(s->prefix, 0) == 0) {
                s->found = name;
                return 1;
            }
            return 0;
        },
        &search);
    // Empty when no loaded object matched, which the callers must check.
    return search.found;
}

// One name to open and its two independent expectations: a load that fails may have been refused
// by the loader itself or answered without a search.
struct Asked
{
    const char *what;
    std::string name;
    bool loads;
    bool answeredHere;
};

} // namespace

TEST(LibraryLookup, EachKindOfNameGetsWhatTheLoaderWouldGive)
{
    if (!platform::IcuGuessesAreAnswered())
        GTEST_SKIP() << "a build without optimisation leaves the loader alone";
    // The installed version differs between machines, so the real names come from the running
    // process instead of being written into the table.
    const std::string uc = LoadedLibraryNamed("libicuuc.so.");
    const std::string i18n = LoadedLibraryNamed("libicui18n.so.");
    ASSERT_FALSE(uc.empty()) << "Qt holds no ICU in this process";
    ASSERT_FALSE(i18n.empty()) << "Qt holds no ICU in this process";
    const std::vector<Asked> cases = {
        {"a guess at ICU that no folder holds", "libicuuc.so.4_19", false, true},
        {"a guess in the other spelling", "libicuuc.so.419", false, true},
        {"a guess at ICU's other library", "libicui18n.so.5_2", false, true},
        {"the installed ICU", uc, true, false},
        {"the installed ICU's other library", i18n, true, false},
        {"another library that is not there", "libtarnwick-nothere.so.1", false, false},
        {"a path to an ICU name", "/nonexistent-folder/libicuuc.so.4_19", false, false},
        {"another library that is there", "libz.so.1", true, false},
    };
    for (const Asked &c : cases) {
        // The counter runs on for the whole process, so each row is judged by the difference
        // across its own dlopen.
        const int before = platform::IcuGuessesAnsweredWithoutSearch();
        // Clears any message left from earlier, so that the one read below belongs to this dlopen.
        dlerror();
        void *handle = dlopen(c.name.c_str(), RTLD_NOW);
        EXPECT_EQ(handle != nullptr, c.loads) << c.what;
        if (!handle) {
            // The engine reports the loader's message; there must be one, naming the file.
            const char *error = dlerror();
            ASSERT_NE(error, nullptr) << c.what;
            // For a name without a slash, rfind gives npos and adding 1 wraps to 0, keeping the
            // whole name; the path row is cut to "libicuuc.so.4_19".
            const std::string bare = c.name.substr(c.name.rfind('/') + 1);
            EXPECT_NE(std::string(error).find(bare), std::string::npos) << c.what << ": " << error;
        } else {
            // Gives back only the reference taken here; the ICU that Qt holds stays loaded.
            dlclose(handle);
        }
        EXPECT_EQ(platform::IcuGuessesAnsweredWithoutSearch() - before, c.answeredHere ? 1 : 0) << c.what;
    }
}

// The first attach of a process, watched from outside (strace): the engine finds its ICU
// without looking for one missing file, and Korean text still converts both ways.
TEST(LibraryLookup, FirstAttachOfAProcessLooksForNoMissingIcu)
{
    // The test runs itself again under strace, and this variable marks the inner run. The check
    // has to come first, or the child would start a further strace of its own.
    if (qEnvironmentVariableIsSet("TARNWICK_LOOKUP_CHILD")) {
        TempProgramFolder folder;
        QSqlDatabase db = OpenTestDatabase(CopyEmptyDatabase(folder.Path()), QStringLiteral("lookup"));
        ASSERT_TRUE(db.isOpen());
        {
            // The inner scope destroys the query before the connection is closed.
            QSqlQuery q(db);
            // The cast makes the engine convert the bound text to KSC_5601, and reading the value
            // converts it back.
            ASSERT_TRUE(q.prepare(QStringLiteral("SELECT CAST(? AS VARCHAR(20) CHARACTER SET KSC_5601) FROM RDB$DATABASE")));
            q.addBindValue(QString::fromUtf8("홍길동똠"));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), QString::fromUtf8("홍길동똠"));
        }
        db.close();
        // The parent run searches for this exact wording and reads the number after it, so both
        // must change together.
        std::printf("answered without a search: %d\n", platform::IcuGuessesAnsweredWithoutSearch());
        return;
    }
    if (!platform::IcuGuessesAreAnswered())
        GTEST_SKIP() << "a build without optimisation leaves the loader alone";
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    TempProgramFolder scratch;
    const QString log = scratch.File(QStringLiteral("opens.strace"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARNWICK_LOOKUP_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // With -f, threads and child processes are traced too, and -o keeps the trace out of the
    // output that is parsed below.
    child.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"), QStringLiteral("trace=open,openat"),
                         QStringLiteral("-o"), log, QCoreApplication::applicationFilePath(),
                         QStringLiteral("--gtest_filter=LibraryLookup.FirstAttachOfAProcessLooksForNoMissingIcu")});
    ASSERT_TRUE(child.waitForFinished(180000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    // Checked before the exit code, so that a machine that forbids tracing skips the test instead
    // of failing it.
    if (out.contains(QStringLiteral("PTRACE_TRACEME")) || out.contains(QStringLiteral("Operation not permitted")))
        GTEST_SKIP() << "strace may not trace here: " << out.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << out.toStdString();
    ASSERT_TRUE(out.contains(QStringLiteral("answered without a search:"))) << out.toStdString();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int missing = 0;
    QByteArray first;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // ENOENT marks an open that found no file; the first such line is kept for the failure
        // message.
        if (line.contains("/libicu") && line.contains("ENOENT")) {
            if (!missing)
                first = line;
            ++missing;
        }
    }
    EXPECT_EQ(missing, 0) << "the first: " << first.toStdString();
    // The engine did guess; the guesses were answered here.
    const int answered = out.section(QStringLiteral("answered without a search: "), 1).section(QLatin1Char('\n'), 0, 0).toInt();
    // No missing files would also be the result if the engine had never guessed, so at least one
    // answered guess is required. A number that cannot be read becomes 0 and fails here.
    EXPECT_GT(answered, 0) << out.toStdString();
}
