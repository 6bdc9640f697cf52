// The day view on a real Firebird server, reached through a loopback proxy that can vanish
// as a server gone from the network does: the view's later reads ask the server within the
// same bounds as its first connect, with the window live all along.
#include "ServerProxy.h"
#include "TestSupport.h"

#include "core/data/Unfirebird.h"
#include "dayview/Undayview.h"
#include "dayview/unTidewatchmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>


namespace {

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

class TidewatchOnServer : public DatabaseTest
{
protected:
    void TearDown() override
    {
        if (!dir.isEmpty())
            QDir(dir).removeRecursively();
        DatabaseTest::TearDown();
    }

    // A copy of the empty database on the server, readable by the server's account.
    void UseServerDatabase()
    {
        dir = NewServerDataFolder();
        ASSERT_FALSE(dir.isEmpty());
        const QString file = dir + "/tarnwickdb.fdb";
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARNWICK_TEST_EMPTY_DB), file));
        ASSERT_TRUE(GiveToServerAccount({file}));
    }

    // The proxy in front of the server; its port.
    quint16 StartProxy() { return proxy.Start(); }

    // Shows the day view with its notices and messages collected, no program started.
    static void ShowDay(TfrmTidewatchmain &w, QStringList &notices, QStringList &messages)
    {
        w.connectErrorNotice = [&notices](const QString &detail) { notices << detail; };
        w.showMessage = [&messages](const QString &text) { messages << text; };
        w.startProgram = [](const QString &, const QStringList &) { return qint64(4242); };
        ASSERT_TRUE(w.FormShow()) << notices.join('\n').toStdString();
        w.show();
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
    void WriteSettings(quint16 port)
    {
        folder->WriteFile("system/Tarnwick.ini",
                          "[DATABASE_PATH]\r\nclientserver_mode=1\r\ndatabase_server_ip=127.0.0.1/" + QByteArray::number(port)
                              + "\r\ndatabasecs_address_path=" + dir.toUtf8() + "\r\ndatabase_user=SYSDBA\r\ndatabase_password="
                              + EnvOrEmpty("TARNWICK_TEST_FB_PASSWORD").toUtf8()
                              + "\r\n[USER_INFO]\r\nis_daily_tidewatch_birthday=1\r\nis_daily_tidewatch_marryday=1\r\n");
    }

    QString dir;
    ServerProxy proxy;
};

TEST_F(TidewatchOnServer, AServerThatVanishesIsToldWithinTheBoundAtTheNextRead)
{
    if (EnvOrEmpty("TARNWICK_TEST_FB_DATA").isEmpty() || EnvOrEmpty("TARNWICK_TEST_FB_HOST").isEmpty())
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    ASSERT_NO_FATAL_FAILURE(UseServerDatabase());
    const quint16 port = StartProxy();
    ASSERT_NE(port, 0) << proxy.Errors().constData();
    WriteSettings(port);

    QStringList notices, messages;
    TfrmTidewatchmain w(QString(), [] { return QDate(2023, 3, 22); });
    ASSERT_NO_FATAL_FAILURE(ShowDay(w, notices, messages));

    ASSERT_TRUE(proxy.Command("vanish"));

    // The user asks for the day again: the read finds the connection gone.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(w.sbSeek, Qt::LeftButton);
    const qint64 ms = clock.elapsed();
    ticker.stop();
    EXPECT_LE(ms, kServerConnectTimeoutMs + kServerAnswerTimeoutMs + 3000);
    EXPECT_GE(ticks, ms / 50 / 2) << "waited " << ms << " ms";
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    // A login the watch cut is told in the engine's words with the server named.
    EXPECT_TRUE(messages[0].contains(QString::number(port))) << messages[0].toStdString();
    EXPECT_TRUE(notices.isEmpty());
    w.close();
}

// The server stops answering while the day view is open (its process held): "검색" is told
// within the statement bound, naming the server, and the view keeps the day it showed.
TEST_F(TidewatchOnServer, ASearchTheServerLeavesUnansweredIsToldWithinTheBound)
{
    if (EnvOrEmpty("TARNWICK_TEST_FB_DATA").isEmpty() || EnvOrEmpty("TARNWICK_TEST_FB_HOST").isEmpty())
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    ASSERT_NO_FATAL_FAILURE(UseServerDatabase());
    {
        QSqlDatabase seed = OpenTestDatabase(EnvOrEmpty("TARNWICK_TEST_FB_HOST") + ":" + dir + "/tarnwickdb.fdb", "tide-seed");
        QSqlQuery q(seed);
        ASSERT_TRUE(q.exec(QString::fromUtf8("INSERT INTO ADDR (OID, USERID, NAME, BIRTHDAY, BIRTHCHK) "
                                             "VALUES ('240101:000000:000001', 'admin', '강철수', '1980-03-22', '+')")))
            << q.lastError().text().toStdString();
        q.finish();
        seed.close();
    }
    QSqlDatabase::removeDatabase("tide-seed");
    const quint16 port = StartProxy();
    ASSERT_NE(port, 0) << proxy.Errors().constData();
    WriteSettings(port);

    QStringList notices, messages;
    TfrmTidewatchmain w(QString(), [] { return QDate(2023, 3, 22); });
    ASSERT_NO_FATAL_FAILURE(ShowDay(w, notices, messages));
    const int shown = w.fqrData->rowCount();
    ASSERT_EQ(shown, 1);

    // The stall ends by itself after 40 s: a view that waits it out fails here, not hangs.
    ASSERT_TRUE(proxy.Command("hold 40"));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(w.sbSeek, Qt::LeftButton);
    const qint64 ms = clock.elapsed();
    // The statement's bound, then the bounded ask whether the server is back.
    EXPECT_LE(ms, kStatementAnswerBoundMs + kServerConnectTimeoutMs + kServerAnswerTimeoutMs + 3000);
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("127.0.0.1:%1").arg(port))) << messages[0].toStdString();
    EXPECT_EQ(w.fqrData->rowCount(), shown) << "the day was shown empty";

    // Back: the next search reads the day again.
    ASSERT_TRUE(proxy.Command("resume"));
    messages.clear();
    QTest::mouseClick(w.sbSeek, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(w.fqrData->rowCount(), shown);
    w.close();
}

struct DayStall
{
    const char *what;
    const char *command; // empty: held once the day's anniversaries were read
    bool anotherDay;     // another day picked, else the day shown searched again
};

const DayStall kDayStalls[] = {
    {"held", "hold 40", false},
    {"refused", "refuse", false},
    {"heldAnotherDay", "hold 40", true},
    {"refusedAnotherDay", "refuse", true},
    // The first of the search's three reads given, the others held: what is shown is the day
    // shown before, not the new day's anniversaries beside the old day's appointments.
    {"heldAfterTheAnniversaries", "", true},
};

class DayOnStallingServer : public TidewatchOnServer, public ::testing::WithParamInterface<DayStall>
{
};

// A search the server did not give (held or refused, the whole of it or after its first read)
// is told once, keeps the day shown with its anniversaries and its appointments together, and
// runs again by itself once the server is back: the day then shows what others added
// meanwhile, with no press of "검색" and no second message.
TEST_P(DayOnStallingServer, ADayTheServerDidNotGiveIsReadAgainByItselfWhenTheServerIsBack)
{
    if (EnvOrEmpty("TARNWICK_TEST_FB_DATA").isEmpty() || EnvOrEmpty("TARNWICK_TEST_FB_HOST").isEmpty())
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    const DayStall &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(UseServerDatabase());
    const QString direct = EnvOrEmpty("TARNWICK_TEST_FB_HOST") + ":" + dir + "/tarnwickdb.fdb";
    const auto seed = [&](const QString &sql, const QVariantList &values) {
        {
            QSqlDatabase db = OpenTestDatabase(direct, "tide-seed");
            QSqlQuery q(db);
            ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
            for (const QVariant &v : values)
                q.addBindValue(v);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("tide-seed");
    };
    // The day asked: the day shown (2023-03-22) again, or the 25th.
    const QString asked = c.anotherDay ? QStringLiteral("2023-03-25") : QStringLiteral("2023-03-22");
    const auto addContact = [&](const char *oid, const char *name, const QString &birthday) {
        seed(QStringLiteral("INSERT INTO ADDR (OID, USERID, NAME, BIRTHDAY, BIRTHCHK) VALUES (?, 'admin', ?, ?, '+')"),
             {QString::fromUtf8(oid), QString::fromUtf8(name), birthday});
    };
    addContact("240101:000000:000001", "강철수", QStringLiteral("1980-03-22"));
    addContact("240101:000000:000003", "다솜", QStringLiteral("1990-03-25"));
    seed(QStringLiteral("INSERT INTO DAILY (OID, SOID, SDATE, STIME, TITLE) VALUES ('d22', '20230322_10:00', '2023-03-22', '10:00', 'visit 22')"), {});
    const quint16 port = StartProxy();
    ASSERT_NE(port, 0) << proxy.Errors().constData();
    WriteSettings(port);

    QStringList notices, messages;
    TfrmTidewatchmain w(QString(), [] { return QDate(2023, 3, 22); });
    ASSERT_NO_FATAL_FAILURE(ShowDay(w, notices, messages));
    ASSERT_EQ(w.fqrData->rowCount(), 1);
    const auto shown = [&w] {
        QStringList texts;
        for (const DayContact &contact : w.fqrData->Rows())
            texts << contact.NAME;
        texts.sort();
        texts << QStringLiteral("|");
        for (const DayAppointment &a : w.fqrTime->Rows())
            texts << a.TITLE;
        return texts.join(QLatin1Char(' '));
    };
    const QString before = shown();
    ASSERT_EQ(before, U("강철수 | visit 22"));

    QByteArray command = c.command;
    if (command.isEmpty()) {
        // The bytes of the day's anniversaries read alone, on a connection of its own through
        // the proxy: the search is held at the first byte after them.
        {
            QSqlDatabase side = OpenTestDatabase(QStringLiteral("127.0.0.1/%1:%2/tarnwickdb.fdb").arg(port).arg(dir), "tide-side");
            ASSERT_TRUE(side.isOpen());
            std::vector<DayContact> rows;
            QSqlError error;
            const qint64 sent = proxy.SentBytes();
            ASSERT_TRUE(QueryContacts(side, BuildAnniversarySearch(asked, true, true), rows, error)) << error.text().toStdString();
            const qint64 bytes = proxy.SentBytes() - sent;
            ASSERT_GT(bytes, 1);
            command = "hold-after " + QByteArray::number(bytes + 1) + " 40";
            side.close();
        }
        QSqlDatabase::removeDatabase("tide-side");
    }
    ASSERT_TRUE(proxy.Command(command));
    if (c.anotherDay)
        w.SetDay(asked);
    else
        QTest::mouseClick(w.sbSeek, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("127.0.0.1:%1").arg(port))) << messages[0].toStdString();
    if (!*c.command) {
        EXPECT_TRUE(proxy.HeldAfter()) << "the search never sent the bytes of its later reads";
    }
    EXPECT_EQ(shown(), before) << "what the day showed was replaced by a search the server did not give";

    addContact("240101:000000:000002", "나영", QStringLiteral("1985") + asked.mid(4));
    // A while of the server still away: the runs again tell nothing (a held server may take
    // the run's fresh connection and give the day at once).
    QTest::qWait(3000);
    EXPECT_EQ(messages.size(), 1) << messages.join('\n').toStdString();

    ASSERT_TRUE(proxy.Command("resume"));
    const QString after = c.anotherDay ? U("나영 다솜 |") : U("강철수 나영 | visit 22");
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == after; }, 60000)) << "the day was not read again by itself: " << shown().toStdString();
    EXPECT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    w.close();
}

INSTANTIATE_TEST_SUITE_P(Stalls, DayOnStallingServer, ::testing::ValuesIn(kDayStalls), NameFromWhat());

} // namespace
