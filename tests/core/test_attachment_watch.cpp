// Every attachment to a real Firebird server, opened the one way the data layer has, against a
// server that stops answering (every byte held by a loopback proxy, as a stopped process or a
// network that drops packets) or refuses (a stopped server) at every moment of the work: right
// after an answer, between the round trips of a statement's fetch, at a commit and during an
// open. Each is told as a lost connection within the window's bound. A healthy server's long
// statement, silent on its socket for longer than that bound, is left to finish.
// The rows run at once, each on a thread and a proxy of its own, as the program's threads do.
#include "ServerProxy.h"
#include "TestSupport.h"

#include "core/data/Unfirebird.h"
#include "core/platform/SocketWatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace {

enum class Moment { AfterAnAnswer, MidFetch, AtCommit, AtOpen, LongHealthyStatement };

struct MomentCase
{
    const char *what;
    const char *stall; // the proxy's command, or nullptr: the server stays healthy
    Moment moment;
};

struct Outcome
{
    bool ok = false;   // the work went through
    bool lost = false; // it failed as a lost connection
    qint64 ms = -1;    // from the stall (or the statement's start) to the call's return
    QString error;
};

// A long statement that keeps its socket silent while the server works: a loop of `seconds`.
QString BusyBlock(int seconds)
{
    return QStringLiteral("EXECUTE BLOCK RETURNS (N INTEGER) AS DECLARE T TIMESTAMP; BEGIN "
                          "T = CAST('NOW' AS TIMESTAMP); N = 0; "
                          "WHILE (CAST('NOW' AS TIMESTAMP) < DATEADD(%1 SECOND TO T)) DO N = N + 1; "
                          "SUSPEND; END")
        .arg(seconds);
}

constexpr int kHealthySeconds = 16;

// The row's thread says when its work stands at the moment; the test's thread (which owns the
// proxy) stalls the server and lets it go on.
struct Handshake
{
    std::promise<void> ready;
    std::promise<void> go;
};

Outcome RunMoment(const MomentCase &c, const QString &databaseName, Handshake *handshake, int serial)
{
    Outcome out;
    const QString name = QStringLiteral("moment-%1").arg(serial);
    const FirebirdLogin login{QStringLiteral("SYSDBA"), EnvOrEmpty("TARNWICK_TEST_FB_PASSWORD")};
    QElapsedTimer clock;
    bool told = false;
    auto stall = [&] {
        told = true;
        handshake->ready.set_value();
        handshake->go.get_future().wait();
        clock.start();
    };
    auto failed = [&](const QSqlError &error) {
        out.ms = clock.elapsed();
        out.lost = IsLostConnectionError(error);
        out.error = error.text();
    };
    if (c.moment == Moment::AtOpen) {
        stall();
        QSqlError error;
        out.ok = OpenAttachment(name, databaseName, login, &error);
        out.ms = clock.elapsed();
        if (!out.ok)
            failed(error);
        EndAttachment(name);
        return out;
    }
    QSqlError error;
    if (!OpenAttachment(name, databaseName, login, &error)) {
        out.error = QStringLiteral("could not open: ") + error.text();
        return out;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        switch (c.moment) {
        case Moment::AfterAnAnswer:
            // The next request leaves at once after the answer: within the same kernel tick.
            if (!q.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")) || !q.next()) {
                out.error = q.lastError().text();
                break;
            }
            q.finish();
            stall();
            out.ok = q.exec(QStringLiteral("SELECT 2 FROM RDB$DATABASE")) && q.next();
            if (!out.ok)
                failed(q.lastError());
            break;
        case Moment::MidFetch: {
            if (!q.exec(QStringLiteral("SELECT A.RDB$FIELD_NAME FROM RDB$FIELDS A, RDB$RELATIONS B")) || !q.next()) {
                out.error = q.lastError().text();
                break;
            }
            stall();
            int rows = 1;
            while (q.next())
                ++rows;
            out.ok = !q.lastError().isValid();
            if (!out.ok)
                failed(q.lastError());
            break;
        }
        case Moment::AtCommit:
            q.prepare(QStringLiteral("INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES (?, 900, 'x', 1)"));
            q.addBindValue(name);
            if (!db.transaction() || !q.exec()) {
                out.error = q.lastError().text() + db.lastError().text();
                break;
            }
            stall();
            out.ok = db.commit();
            if (!out.ok)
                failed(db.lastError());
            break;
        case Moment::LongHealthyStatement:
            clock.start();
            out.ok = q.exec(BusyBlock(kHealthySeconds)) && q.next();
            out.ms = clock.elapsed();
            if (!out.ok)
                failed(q.lastError());
            break;
        case Moment::AtOpen:
            break;
        }
        q.finish();
    }
    EndAttachment(name);
    if (!told)
        handshake->ready.set_value();
    return out;
}

const MomentCase kCases[] = {
    {"held_after_an_answer", "hold 40", Moment::AfterAnAnswer},
    {"held_mid_fetch", "hold 40", Moment::MidFetch},
    {"held_at_commit", "hold 40", Moment::AtCommit},
    {"held_at_open", "hold 40", Moment::AtOpen},
    {"refused_after_an_answer", "refuse", Moment::AfterAnAnswer},
    {"refused_mid_fetch", "refuse", Moment::MidFetch},
    {"refused_at_commit", "refuse", Moment::AtCommit},
    {"refused_at_open", "refuse", Moment::AtOpen},
    {"healthy_long_statement", nullptr, Moment::LongHealthyStatement},
};

TEST(AttachmentWatch, EveryMomentOfAStallIsToldWithinTheBoundAndABusyServerIsLeftToFinish)
{
    if (EnvOrEmpty("TARNWICK_TEST_FB_DATA").isEmpty() || EnvOrEmpty("TARNWICK_TEST_FB_HOST").isEmpty())
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    const QString dir = NewServerDataFolder();
    ASSERT_FALSE(dir.isEmpty());
    const QString file = dir + "/tarnwickdb.fdb";
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARNWICK_TEST_EMPTY_DB), file));
    ASSERT_TRUE(GiveToServerAccount({file}));

    std::vector<std::unique_ptr<ServerProxy>> proxies;
    std::vector<std::unique_ptr<Handshake>> handshakes;
    std::vector<std::future<Outcome>> runs;
    int serial = 0;
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        proxies.push_back(std::make_unique<ServerProxy>());
        ASSERT_NE(proxies.back()->Start(), 0) << proxies.back()->Errors().toStdString();
    }
    for (const MomentCase &c : kCases) {
        const QString databaseName = QStringLiteral("127.0.0.1/%1:%2").arg(proxies[runs.size()]->Port()).arg(file);
        handshakes.push_back(std::make_unique<Handshake>());
        runs.push_back(std::async(std::launch::async, RunMoment, c, databaseName, handshakes.back().get(), serial++));
    }
    // Each row's stall as its work reaches the moment; all at once on their own proxies. A
    // row that never gets there is let go all the same, so that its thread ends.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const bool reached =
            handshakes[i]->ready.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        EXPECT_TRUE(reached) << kCases[i].what << " never reached its moment";
        if (reached && kCases[i].stall) {
            EXPECT_TRUE(proxies[i]->Command(kCases[i].stall)) << proxies[i]->Errors().toStdString();
        }
        handshakes[i]->go.set_value();
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const MomentCase &c = kCases[i];
        SCOPED_TRACE(c.what);
        if (runs[i].wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "never returned";
            continue;
        }
        const Outcome out = runs[i].get();
        if (c.stall) {
            EXPECT_FALSE(out.ok) << "the work went through a stalled server";
            // An open that fails is told by the connect notice in the engine's words; a
            // statement's failure must be the network's, which the restore takes up.
            if (c.moment != Moment::AtOpen) {
                EXPECT_TRUE(out.lost) << "not told as a lost connection: " << out.error.toStdString();
            }
            EXPECT_GE(out.ms, 0) << out.error.toStdString();
            EXPECT_LE(out.ms, kStatementAnswerBoundMs) << out.error.toStdString();
        } else {
            EXPECT_TRUE(out.ok) << "a busy server's statement was cut after " << out.ms
                                << " ms: " << out.error.toStdString();
            EXPECT_GE(out.ms, (kHealthySeconds - 1) * 1000);
        }
    }
    for (auto &p : proxies)
        p->Command("resume");
    QDir(dir).removeRecursively();
}

} // namespace
