// The message window: recipients, the byte counter, the reservation, sending against the
// message server with its refusals, the results page, the settings pages and the samples.
#include "SmsWindowFixture.h"

#include "messaging/Unsmsdialogs.h"
#include "messaging/Unsmsdraft.h"
#include "messaging/Unsmsservice.h"

#include "core/shell/Unlistwindow.h"

#include "core/text/Uncodec.h"
#include "core/ui/Undatatoexcel.h"
#include "core/ui/Unmessage.h"
#include "core/platform/QtTranslations.h"
#include "core/ui/Ununsavedwork.h"

#include "SheetReaders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QTest>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// The list as displayed, with the padding between name and number, so that the tests can check the
// layout too.
QStringList Lines(const QListWidget *list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// A recipient is the pair of name and digits: the same number under another name is accepted,
// while a repeat of both is refused even when it is written with spaces or dashes. Landline
// numbers starting with 02 are refused at 9 and at 10 digits, whereas a 070 number of 10 digits
// passes. AddRecipient itself says nothing about a bad number; it speaks up only for a repeat, and
// not even then when called quietly.
TEST_F(SmsWindowTest, RecipientsAreCheckedOnDigitsAndListedOnce)
{
    TfrmSmsMain *w = Open();
    struct Case
    {
        const char *name;
        QString who, number;
        bool quiet;
        bool added;
        QString message;
    };
    const QString dup = U("이미 등록된 번호 입니다");
    const QList<Case> cases = {
        {"dashes", U("수신자"), QStringLiteral("010-1234-5678"), false, true, {}},
        {"Seoul 9 digits", U("가"), QStringLiteral("02-123-4567"), false, false, {}},
        {"Seoul 10 digits", U("가"), QStringLiteral("02-1234-5678"), false, false, {}},
        {"070 10 digits", U("나"), QStringLiteral("0701234567"), false, true, {}},
        {"15 digits", U("가"), QStringLiteral("010123456789012"), false, false, {}},
        {"repeat by hand", U("수신자"), QStringLiteral("01012345678"), false, false, dup},
        {"repeat quietly", U("수신자"), QStringLiteral("010 1234 5678"), true, false, {}},
        {"same number, other name", U("홍길동"), QStringLiteral("01012345678"), false, true, {}},
        {"long name cut on a character", U("가나다라마바"), QStringLiteral("01099998888"), false, true, {}},
        {"no name", QString(), QStringLiteral("01077776666"), false, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        EXPECT_EQ(w->AddRecipient(c.who, c.number, c.quiet), c.added);
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
    // The name column is 8 bytes wide with two bytes per Hangul character: "나" gets 6 spaces,
    // "수신자" gets 2, and "가나다라마바" (12 bytes) is cut to its first 4 characters. An empty name shows
    // the default word without padding, so that entry differs from the one where the same word was
    // typed.
    EXPECT_EQ(Lines(w->lbTels), (QStringList{U("수신자  :01012345678"), U("나      :0701234567"), U("홍길동  :01012345678"),
                                             U("가나다라:01099998888"), U("수신자:01077776666")}));
    EXPECT_EQ(w->labTel->text(), QStringLiteral("5"));

    // Typed entries go through the same test.
    w->edTel->setText(QStringLiteral("02-123-4567"));
    // The button explains a refused number, which the direct calls above did not, and it empties
    // the field once a number has been taken.
    messages.clear();
    QTest::mouseClick(w->sbAdd, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{U("전화번호를 다시 확인해 주세요")});
    w->edTel->setText(QStringLiteral("011-222-3333"));
    QTest::mouseClick(w->sbAdd, Qt::LeftButton);
    EXPECT_EQ(w->Recipients().last().number, QStringLiteral("0112223333"));
    EXPECT_TRUE(w->edTel->text().isEmpty());

    // Six entries are listed by now; removing row 0 leaves five and moves the 070 number to the
    // top, so list and recipients must shift together.
    w->lbTels->setCurrentRow(0);
    w->findChild<QPushButton *>(QStringLiteral("sbDel"))->click();
    EXPECT_EQ(w->Recipients().size(), 5);
    EXPECT_EQ(w->Recipients().first().number, QStringLiteral("0701234567"));
    w->findChild<QPushButton *>(QStringLiteral("sbClear"))->click();
    EXPECT_EQ(w->labTel->text(), QStringLiteral("0"));
}

// Counts two bytes per Hangul character: 45 of them make 90 and stay blue, one more letter makes
// 91 and changes the colour, and 501 make 1002, which is over the limit and red.
TEST_F(SmsWindowTest, CounterCountsBytes)
{
    TfrmSmsMain *w = Open();
    struct Case
    {
        QString text;
        QString label;
        QString colour;
    };
    const QList<Case> cases = {
        {QString(45, QChar(0xD55C)), QStringLiteral("90/1000"), QStringLiteral("#0000ff")},
        {QString(45, QChar(0xD55C)) + QLatin1Char('a'), QStringLiteral("91/1000"), QStringLiteral("#ff00ff")},
        {QString(501, QChar(0xD55C)), QStringLiteral("1002/1000"), QStringLiteral("#ff0000")},
    };
    for (const Case &c : cases) {
        w->mmData->setPlainText(c.text);
        EXPECT_EQ(w->labDatacount->text(), c.label);
        EXPECT_TRUE(w->labDatacount->styleSheet().contains(c.colour)) << w->labDatacount->styleSheet().toStdString();
    }
    // The box itself cuts at 1000 characters. The 501 Hangul characters above were below that,
    // which is why they could reach 1002 bytes on the counter.
    w->mmData->setPlainText(QString(1200, QLatin1Char('x')));
    EXPECT_EQ(w->mmData->toPlainText().size(), 1000);
}

// The preset is the next full hour. 21:40 becomes 22:00, 23:30 becomes 00:00 of the following day,
// and 23:05 on 31 December becomes 1 January of the next year, so the carry has to reach day,
// month and year.
TEST_F(SmsWindowTest, ReservationPresetAndDays)
{
    TfrmSmsMain *w = Open();
    struct Case
    {
        QDateTime now;
        QString year, month, day, hour;
    };
    const QList<Case> cases = {
        {QDateTime(QDate(2026, 12, 13), QTime(21, 40)), "26", "12", "13", "22"},
        {QDateTime(QDate(2026, 12, 13), QTime(23, 30)), "26", "12", "14", "00"}, // never in the past
        {QDateTime(QDate(2026, 12, 31), QTime(23, 5)), "27", "01", "01", "00"},
    };
    for (const Case &c : cases) {
        // The case is copied into the clock, as the window outlives this test's local variables
        // and still holds the function until TearDown.
        w->clock = [c] { return c.now; };
        w->PresetReservation();
        EXPECT_EQ(w->cbYear->currentText(), c.year);
        EXPECT_EQ(w->cbMonth->currentText(), c.month);
        EXPECT_EQ(w->cbDay->currentText(), c.day);
        EXPECT_EQ(w->cbSi->currentText(), c.hour);
        EXPECT_EQ(w->cbBun->currentText(), QStringLiteral("00"));
        // The year list starts at the current year.
        EXPECT_EQ(w->cbYear->itemText(0), QStringLiteral("%1").arg(c.now.date().year() % 100));
    }
    // 2028 is a leap year. Going from 31 January to February leaves 29 days and pulls the chosen
    // day back to the 29th; changing the year to 29 shortens the list to 28.
    w->clock = [] { return QDateTime(QDate(2028, 1, 31), QTime(10, 0)); };
    w->PresetReservation();
    EXPECT_EQ(w->cbDay->currentText(), QStringLiteral("31"));
    w->cbMonth->setCurrentText(QStringLiteral("02"));
    EXPECT_EQ(w->cbDay->count(), 29);
    EXPECT_EQ(w->cbDay->currentText(), QStringLiteral("29"));
    w->cbYear->setCurrentText(QStringLiteral("29"));
    EXPECT_EQ(w->cbDay->count(), 28);
}

// These refusals come from the settings, the clock or the text alone, so the test also runs where
// no message server exists. The totals must stay untouched and, where there is a server, its queue
// must stay empty.
TEST_F(SmsWindowTest, RefusalsBeforeTheServerIsAsked)
{
    struct Case
    {
        const char *name;
        std::function<void(SmsWindowTest &)> prepare;
        std::function<void(TfrmSmsMain *)> compose;
        QString message;
    };
    const QList<Case> cases = {
        {"no account code", [](SmsWindowTest &t) { t.SetAccountValue("account_code", QString()); }, {},
         U("문자 발송을 위한 OD 정보가 없습니다.")},
        {"terms not agreed", [](SmsWindowTest &t) { t.SetInfoValue("SMS_AGREE", QStringLiteral("0")); }, {},
         U("문자 서비스 이용 약관에 동의하셔야 문자를 보낼 수 있습니다.")},
        {"reservation in the past", {},
         [](TfrmSmsMain *w) {
             // The preset at 12:00 chooses 13:00; the clock then jumps to 14:00, as if the window
             // had been left open, and the chosen time lies an hour back.
             w->rbPro->setChecked(true);
             w->clock = [] { return QDateTime(QDate(2026, 5, 5), QTime(12, 0)); };
             w->PresetReservation();
             w->clock = [] { return QDateTime(QDate(2026, 5, 5), QTime(14, 0)); };
         },
         U("예약 시각이 지났습니다. 예약 시각을 다시 선택해 주세요.")},
        {"a character outside the code page", {},
         [](TfrmSmsMain *w) { w->mmData->setPlainText(QString::fromUtf8("웃음 \xF0\x9F\x98\x80 입니다")); },
         U("문자로 보낼 수 없는 글자가 들어 있습니다. 해당 글자를 지우고 다시 보내 주세요.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first two cases change the ini file, so the good values are written back before each
        // case and before the window opens on them.
        SetAccountValue("account_code", QStringLiteral("ACC-1"));
        SetInfoValue("SMS_AGREE", QStringLiteral("1"));
        if (c.prepare)
            c.prepare(*this);
        TfrmSmsMain *w = Open();
        w->mmData->setPlainText(U("안녕하세요 반갑습니다"));
        w->AddRecipient(U("가"), QStringLiteral("01012345678"), true);
        if (c.compose)
            c.compose(w);
        // Drops whatever was said while the message was being composed, so that the first entry
        // below belongs to the send.
        messages.clear();
        w->sbSendClick();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.first().startsWith(c.message)) << messages.first().toStdString();
        EXPECT_EQ(notices, 0); // the server was not asked
        EXPECT_EQ(summary[0], -1);
        if (server) {
            EXPECT_TRUE(server->Rows(QStringLiteral("msg_queue")).isEmpty());
        }
    }
}

// Nothing listens on port 1, so the connect is refused at once. The box has to name the server,
// and the typed text and the recipient must survive the failure.
TEST_F(SmsWindowTest, ServerDownIsAClearMessage)
{
    SetInfoValue("sms_kestrelon_dbport,", QStringLiteral("1"));
    TfrmSmsMain *w = Open();
    w->mmData->setPlainText(U("안녕하세요 반갑습니다"));
    w->AddRecipient(U("가"), QStringLiteral("01012345678"), true);
    w->sbSendClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(U("전송 건수 확인을 위한 DATABASE 서버 연결에 실패했습니다.")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("127.0.0.1:1")));
    EXPECT_EQ(notices, 0); // the local database's connection notice is not the message server's
    EXPECT_EQ(summary[0], -1);
    EXPECT_EQ(w->Recipients().size(), 1); // nothing lost
    EXPECT_EQ(w->mmData->toPlainText(), U("안녕하세요 반갑습니다"));
}

// A loopback socket that listens and never accepts: the system completes each connect and
// then nothing is ever said, as with a message server stopped by SIGSTOP.
class StoppedServer
{
public:
    // Port 0 in the zeroed address lets the system pick a free one, which getsockname reads back.
    // If a step fails, Port() stays 0, and the tests assert on that before they use it.
    StoppedServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&a), len) == 0 && ::listen(fd_, 16) == 0
            && ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~StoppedServer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    quint16 Port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

// A loopback relay in front of the real message server, on a thread of its own. Cut() ends
// every connection and refuses new ones, as when the server is killed.
class CuttingRelay
{
public:
    // The port is known before the thread starts, so Port() needs no lock. The thread is started
    // in the body, when the flags declared after it have already been initialised. If listening
    // fails, no thread runs and Port() is 0.
    explicit CuttingRelay(quint16 target) : target_(target)
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listen_, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(listen_, 16) != 0
            || ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~CuttingRelay()
    {
        // The loop looks at this flag at least once per poll round, so the join waits only
        // briefly; it has to finish before the members used by the thread go away.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    quint16 Port() const { return port_; }
    void Cut() { cut_ = true; }
    // The server goes the moment the client asks for the queue row after the n-th: a cut in
    // the middle of a batch however fast the machine sends it.
    void CutBeforeInsert(int n) { cutBeforeInsert_ = n; }
    // Read from the decision, not from the relay's loop ending: the client sees the sockets
    // close (and may finish its batch) before that thread gets round to saying it is done.
    bool WasCut() const { return cut_; }

private:
    // Accepts clients, opens a matching connection to the real server for each and copies bytes
    // both ways until stopped or cut. All sockets are owned by this thread and are closed when the
    // loop ends, so a cut is seen by both sides at once.
    void Run()
    {
        std::vector<std::pair<int, int>> pairs;
        char buffer[65536];
        while (!stop_ && !cut_) {
            // Rebuilt every round: entry 0 is the listener, and pair i has its client at 1 + 2i
            // and its server at 2 + 2i. The index arithmetic below depends on this order.
            std::vector<pollfd> fds{{listen_, POLLIN, 0}};
            for (const auto &[a, b] : pairs) {
                fds.push_back({a, POLLIN, 0});
                fds.push_back({b, POLLIN, 0});
            }
            // The 10 ms limit lets the loop notice stop_ and cut_ even when no data flows.
            if (::poll(fds.data(), fds.size(), 10) <= 0)
                continue;
            // After a new pair is added, fds no longer matches pairs, so the round ends here and
            // the next one polls the new sockets too.
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(listen_, nullptr, nullptr);
                const int server = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in t{};
                t.sin_family = AF_INET;
                t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                t.sin_port = htons(target_);
                if (::connect(server, reinterpret_cast<sockaddr *>(&t), sizeof t) == 0) {
                    pairs.push_back({client, server});
                } else {
                    ::close(client);
                    ::close(server);
                }
                continue;
            }
            for (size_t i = 0; i < pairs.size(); ++i) {
                for (int side = 0; side < 2; ++side) {
                    const pollfd &p = fds[1 + 2 * i + side];
                    if (!(p.revents & (POLLIN | POLLHUP)))
                        continue;
                    const int from = side == 0 ? pairs[i].first : pairs[i].second;
                    const int to = side == 0 ? pairs[i].second : pairs[i].first;
                    const ssize_t n = ::read(from, buffer, sizeof buffer);
                    // Only the client's side is searched, since the statements travel in that
                    // direction.
                    if (n > 0 && side == 0 && cutBeforeInsert_ > 0) {
                        // Each queue row is asked for with its own statement text.
                        const std::string_view chunk(buffer, size_t(n));
                        for (size_t at = chunk.find("INSERT INTO msg_queue"); at != std::string_view::npos;
                             at = chunk.find("INSERT INTO msg_queue", at + 1)) {
                            // With CutBeforeInsert(111) the first 111 statements pass, and the
                            // 112th raises the count above the limit.
                            if (++inserts_ > cutBeforeInsert_)
                                cut_ = true;
                        }
                        // Leaves before the write, so the chunk with the statement that caused the
                        // cut does not reach the server.
                        if (cut_)
                            break;
                    }
                    if (n > 0) {
                        // A real network's pace, so that a batch is still running when it is cut.
                        ::usleep(300);
                        (void)!::write(to, buffer, size_t(n));
                    }
                }
            }
        }
        // With the listener closed as well, a later connect to this port is refused instead of
        // waiting.
        for (const auto &[a, b] : pairs) {
            ::close(a);
            ::close(b);
        }
        ::close(listen_);
    }

    quint16 target_;
    int listen_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> cut_{false};
    std::atomic<int> cutBeforeInsert_{0};
    int inserts_ = 0; // touched only on the relay's thread
};

// Measures how long the event loop stood still while the test waits in a send.
struct Stillness
{
    // The ticker should fire every 20 ms. While the event loop is blocked it cannot, and the next
    // tick then measures the whole gap, so longest grows to the longest standstill. It works
    // during a send because the send keeps events running until it returns.
    QElapsedTimer since;
    qint64 longest = 0;
    QTimer ticker;
    Stillness()
    {
        ticker.setInterval(20);
        QObject::connect(&ticker, &QTimer::timeout, [this] { longest = std::max(longest, since.restart()); });
        since.start();
        ticker.start();
    }
};

// The connect succeeds and the greeting never comes, which is harder than a refused port: the send
// has to wait, and meanwhile the window must keep drawing and offer a way to stop.
TEST_F(SmsWindowTest, AHungMessageServerNeitherFreezesTheWindowNorSpeaksWindows)
{
    StoppedServer stopped;
    ASSERT_NE(stopped.Port(), 0);
    SetInfoValue("sms_kestrelon_serverip,", QStringLiteral("127.0.0.1"));
    SetInfoValue("sms_kestrelon_dbport,", QString::number(stopped.Port()));
    TfrmSmsMain *w = Open();
    w->mmData->setPlainText(U("안녕하세요 반갑습니다"));
    w->AddRecipient(U("가"), QStringLiteral("01012345678"), true);
    // The click below returns only when the send is over, so the progress window has to be
    // observed from a timer that fires meanwhile.
    bool progressShown = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto *p = w->findChild<TfrmSmsSending *>(); p && p->isVisible() && p->bcmdCancel->isEnabled())
            progressShown = true;
    });
    look.start(50);
    Stillness still;
    QTest::mouseClick(w->sbSend, Qt::LeftButton);
    // Stopped before the checks, so that only the time inside the send is measured.
    still.ticker.stop();
    EXPECT_LT(still.longest, 3000) << "the window stood still for " << still.longest << " ms";
    EXPECT_TRUE(progressShown);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("127.0.0.1:%1").arg(stopped.Port()))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(U("연결하지 못했습니다")));
    EXPECT_EQ(notices, 0); // no notice of the local database's connection
    // The batch never began, hence no totals; the recipient is kept and the button works again for
    // another try.
    EXPECT_EQ(summary[0], -1);
    EXPECT_EQ(w->Recipients().size(), 1);
    EXPECT_TRUE(w->sbSend->isEnabled());
}

// For the tests that look at rows on the real server; they are skipped where none is configured.
class SmsSendTest : public SmsWindowTest
{
protected:
    void SetUp() override
    {
        SmsWindowTest::SetUp();
        if (!hasServer)
            GTEST_SKIP() << "no MariaDB server: TARNWICK_TEST_MYSQL_* not set (scripts/servers.sh start)";
    }

    // This month: two finished messages in the month's result table and one waiting in the
    // queue, all of the account; the window open on its results page.
    TfrmSmsMain *OpenResultsOfTheMonth()
    {
        const QDate today = QDate::currentDate();
        // The fixture creates only the queue table, so a test that wants results has to add the
        // month's table itself.
        server->CreateResultTable(server->month);
        // The minute is 3 minus stat: the row with stat 3 is dated 09:00 and the one with stat 2
        // is dated 09:01, so the first one listed is known. The date format leaves %1 standing and
        // arg() fills it afterwards.
        for (const auto &[stat, result] : {std::pair<int, QString>{3, QStringLiteral("100")}, {2, QStringLiteral("204")}})
            server->Run(QStringLiteral("INSERT INTO %1 (msg_type, dstaddr, ext_smstype, ext_smspwd, request_time, subject, stat, result, text, ext_smsname) "
                                       "VALUES ('1', '01012345678', '3', 'ACC-1', ?, ?, ?, ?, 'body', ?)").arg(server->month),
                        {today.toString(QStringLiteral("yyyy-MM-dd 09:0%1:00")).arg(3 - stat), U("결과 %1").arg(stat), stat, result, U("홍길동")});
        server->Run(QStringLiteral("INSERT INTO msg_queue (msg_type, dstaddr, ext_smstype, ext_smspwd, request_time, subject, stat, text) "
                                   "VALUES ('1', '01099998888', '1', 'ACC-1', ?, ?, '0', 'waiting')"),
                    {today.toString(QStringLiteral("yyyy-MM-dd 10:00:00")), U("대기 중")});
        TfrmSmsMain *w = Open();
        w->pcSms->setCurrentWidget(w->tsResult);
        return w;
    }

    // A small JPEG picture in the program folder.
    QString NewPicture(const QString &name, Qt::GlobalColor colour)
    {
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder->File(name);
        EXPECT_TRUE(image.save(path, "JPEG"));
        return path;
    }

    // "검색" clicked; true once the search has come back.
    static bool SearchResults(TfrmSmsMain *w)
    {
        // The spy has to exist before the click, or a search that came back quickly would be
        // missed and the wait would run out.
        QSignalSpy done(w, &TfrmSmsMain::resultsSearched);
        QTest::mouseClick(w->bcmdOk, Qt::LeftButton);
        return done.wait(10000);
    }
};

// Follows one plain SMS from the window to the queue: the text is trimmed at both ends, the
// placeholder is replaced per recipient, and quote and backslash arrive as typed. The sender
// number is reduced to its digits.
TEST_F(SmsSendTest, SendsOneRowPerRecipientAndLogsIt)
{
    TfrmSmsMain *w = Open();
    w->mmData->setPlainText(U("  {받는분}님, 내일 뵙겠습니다 '확인' \\ \n"));
    w->edTitle->setText(U("안내"));
    w->AddRecipient(U("김철수"), QStringLiteral("010-1111-2222"), false);
    w->AddRecipient(QString(), QStringLiteral("01033334444"), false);
    w->sbSendClick();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(questions.isEmpty()); // an SMS needs no notice
    EXPECT_EQ(summary, (std::array<int, 3>{2, 2, 0}));
    const QList<QVariantMap> rows = server->Rows(QStringLiteral("msg_queue"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["text"].toString(), U("김철수님, 내일 뵙겠습니다 '확인' \\"));
    // A recipient without a name is addressed by the default word, here and in the list.
    EXPECT_EQ(rows[1]["text"].toString(), U("수신자님, 내일 뵙겠습니다 '확인' \\"));
    EXPECT_EQ(rows[0]["callback"].toString(), QStringLiteral("0212345678"));
    EXPECT_EQ(rows[0]["msg_type"].toString(), QStringLiteral("1"));
    EXPECT_EQ(rows[1]["dstaddr"].toString(), QStringLiteral("01033334444"));
    // Two success lines come first, one per recipient, then the closing block of rule, time and
    // rule. value() gives an empty string for a missing line, so a short log fails the comparison
    // instead of crashing.
    const QStringList log = w->mmLog->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(log.value(0), U("[O]  00001 번째 보내기에 성공.  01011112222  : 김철수 "));
    EXPECT_EQ(log.value(2), QString(71, QLatin1Char('=')));
    EXPECT_TRUE(log.value(3).startsWith(U("마지막 전송 : ")));
    EXPECT_EQ(log.value(4), QString(71, QLatin1Char('-')));
    // The composed message stays for the next batch; the window is usable again.
    EXPECT_EQ(w->Recipients().size(), 2);
    EXPECT_TRUE(w->mmData->isEnabled());
    EXPECT_FALSE(dm->adConnection.isOpen());
}

// Loses the server in the middle of a batch and checks the bookkeeping. With 111 rows confirmed,
// the recipient at index 111 (01090000111) is the failed one, 388 were not tried, and 389 stay in
// the list. The second send must then complete the batch to one row per recipient.
TEST_F(SmsSendTest, ABatchCutByALostServerNamesTheUnsentAndSendsExactlyThoseAgain)
{
    // The fixture's monthly limit of 100 would refuse 500 recipients before anything was sent.
    SetAccountValue("max_sms", QStringLiteral("10000"));
    CuttingRelay relay(quint16(EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT").toUInt()));
    ASSERT_NE(relay.Port(), 0);
    const QString realPort = EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT");
    SetInfoValue("sms_kestrelon_dbport,", QString::number(relay.Port()));
    TfrmSmsMain *w = Open();
    w->mmData->setPlainText(U("{받는분}님, 정기 점검 안내입니다"));
    constexpr int kRecipients = 500;
    // The running number is padded to seven digits, so every recipient has a different 11-digit
    // number, and the number tells its place in the list.
    for (int i = 0; i < kRecipients; ++i)
        ASSERT_TRUE(w->AddRecipient(QStringLiteral("R%1").arg(i), QStringLiteral("0109%1").arg(i, 7, 10, QLatin1Char('0')), true));
    // Uses the fixture's own connection, which goes straight to the server and is not affected by
    // the cut.
    auto queued = [this] {
        QSqlQuery q(server->db);
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM msg_queue")) && q.next() ? q.value(0).toInt() : -1;
    };
    // The server goes once 111 rows are in.
    relay.CutBeforeInsert(111);
    Stillness still;
    QTest::mouseClick(w->sbSend, Qt::LeftButton);
    still.ticker.stop();
    // Checked first, as the numbers below mean nothing if the batch finished before the relay was
    // cut.
    ASSERT_TRUE(relay.WasCut()) << "the batch ended before the server went: " << summary[0] << '/' << summary[1] << '/'
                                << summary[2] << ' ' << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_LT(still.longest, 3000) << "the window stood still for " << still.longest << " ms";

    const int sent = summary[1];
    const int failed = summary[2];
    EXPECT_EQ(summary[0], kRecipients);
    EXPECT_GE(sent, 100);
    EXPECT_LT(sent, kRecipients);
    EXPECT_EQ(failed, 1);
    const int inQueue = queued();
    // The server may have stored the last row although its answer was lost, so one row more than
    // confirmed is correct; any other difference is not.
    EXPECT_TRUE(inQueue == sent || inQueue == sent + 1) << inQueue << " rows for " << sent << " sent";
    const int notTried = kRecipients - sent - failed;
    // A single box has to carry it all: the count not sent, the server's address and the recipient
    // in doubt.
    ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages[0].contains(U("보내지 않음 %1").arg(notTried))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("127.0.0.1:%1").arg(relay.Port()))) << messages[0].toStdString();
    // Exactly the recipients not known to be queued are left for the next send.
    ASSERT_EQ(w->Recipients().size(), kRecipients - sent);
    EXPECT_EQ(w->Recipients().first().number, QStringLiteral("0109%1").arg(sent, 7, 10, QLatin1Char('0')));

    // The recipient whose row got no answer is named as unknown.
    const QString unknown = QStringLiteral("0109%1").arg(sent, 7, 10, QLatin1Char('0'));
    EXPECT_TRUE(messages[0].contains(U("확인 안 됨")) && messages[0].contains(unknown)) << messages[0].toStdString();

    // The server is back: one more "전송" asks about that one first; sent on "예", it is
    // looked for in the queue, and no row is there twice.
    SetInfoValue("sms_kestrelon_dbport,", realPort);
    // Makes the open window read the changed port; without it the next send would go to the relay,
    // which is closed.
    w->RefreshSenderNumbers();
    messages.clear();
    questions.clear();
    answer = true;
    QTest::mouseClick(w->sbSend, Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(unknown)) << questions[0].toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QList<QVariantMap> rows = server->Rows(QStringLiteral("msg_queue"));
    QSet<QString> numbers;
    for (const QVariantMap &row : rows)
        numbers.insert(row.value(QStringLiteral("dstaddr")).toString());
    // Total and distinct numbers are both 500, so no recipient is missing and none has two rows,
    // whether or not the doubtful row had landed the first time.
    EXPECT_EQ(rows.size(), kRecipients);
    EXPECT_EQ(numbers.size(), kRecipients);
}

// A stop between rows leaves nothing in doubt: what was reported as sent is in the queue, the rest
// stays in the list, and no recipient counts as failed.
TEST_F(SmsSendTest, StopButtonEndsTheBatchAndKeepsTheRest)
{
    SetAccountValue("max_sms", QStringLiteral("10000"));
    CuttingRelay relay(quint16(EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT").toUInt())); // only for its pace
    SetInfoValue("sms_kestrelon_dbport,", QString::number(relay.Port()));
    TfrmSmsMain *w = Open();
    w->mmData->setPlainText(U("{받는분}님, 정기 점검 안내입니다"));
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(w->AddRecipient(QString(), QStringLiteral("0108%1").arg(i, 7, 10, QLatin1Char('0')), true));
    QTimer stopper;
    // Polls every 5 ms and presses the button once 20 rows are through, so the stop falls inside
    // the batch of 300. The relay slows the rows enough for that.
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        auto *p = w->findChild<TfrmSmsSending *>();
        if (p && p->pbIng->value() >= 20 && p->bcmdCancel->isEnabled())
            QTest::mouseClick(p->bcmdCancel, Qt::LeftButton);
    });
    stopper.start(5);
    QTest::mouseClick(w->sbSend, Qt::LeftButton);
    stopper.stop();
    const int sent = summary[1];
    EXPECT_GE(sent, 20);
    EXPECT_LT(sent, 300);
    EXPECT_EQ(summary[2], 0);
    // An exact match is possible here because the server kept answering, unlike in the tests where
    // it is lost or held.
    EXPECT_EQ(int(server->Rows(QStringLiteral("msg_queue")).size()), sent);
    EXPECT_EQ(w->Recipients().size(), 300 - sent);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(U("전송을 멈췄습니다."))) << messages[0].toStdString();
    // The message names the button the user presses to send the rest.
    EXPECT_EQ(w->sbSend->text(), U("보내기"));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("[%1]").arg(w->sbSend->text()))) << messages[0].toStdString();
}

// This checkout's MariaDB test server held with SIGSTOP while Stop() is in force: it keeps
// its connections and its port and answers nothing, as a hung server does. It always runs
// again when the guard ends.
class HeldMariaDb
{
public:
    // Missing or unreadable text leaves the pid at 0. Signal 0 sends nothing and only asks whether
    // the process can be signalled, so a stale pid file counts as unknown. The check for a
    // positive number matters, since kill() with 0 would address the test's own process group.
    HeldMariaDb()
    {
        QFile file(EnvOrEmpty("TARNWICK_SERVER_STATE") + QStringLiteral("/mariadb/mariadb.pid"));
        if (file.open(QIODevice::ReadOnly))
            pid_ = file.readAll().trimmed().toInt();
        if (pid_ > 0 && ::kill(pid_, 0) != 0)
            pid_ = 0;
    }
    // As a local of the test it ends before TearDown, which needs a running server to drop its
    // tables.
    ~HeldMariaDb() { Resume(); }
    bool Known() const { return pid_ > 0; }
    bool Held() const { return held_; }
    // held_ is set only if the signal was accepted, so a test can assert on Held() before it
    // relies on the silence.
    void Hold()
    {
        if (pid_ > 0 && !held_ && ::kill(pid_, SIGSTOP) == 0)
            held_ = true;
    }
    // May be called again after the server runs; the second call, such as the destructor's, sends
    // nothing.
    void Resume()
    {
        if (held_)
            ::kill(pid_, SIGCONT);
        held_ = false;
    }

private:
    pid_t pid_ = 0;
    bool held_ = false;
};

// Searching and counting run while the window stays usable. The click must return at once, the end
// is announced by a signal, and a failure is shown in a box on the results page but in a label on
// the settings page. After the server resumes, both must work in the same window without reopening
// it.
TEST_F(SmsSendTest, ResultsAndQuotaOfAHungServerLeaveTheWindowAnsweringAndNameTheServer)
{
    HeldMariaDb hung;
    if (!hung.Known())
        GTEST_SKIP() << "the MariaDB test server's pid is unknown (TARNWICK_SERVER_STATE)";
    const QDate today = QDate::currentDate();
    server->CreateResultTable(server->month);
    // The row carries the account code and the sms_id of the test account. It is the single
    // message that the search and the gauge find at the end.
    server->Run(QStringLiteral("INSERT INTO msg_queue (msg_type, dstaddr, ext_smstype, ext_smspwd, ext_smsid, request_time, subject, stat, text) "
                               "VALUES ('1', '01099998888', '1', 'ACC-1', 'sid1', ?, ?, '0', 'waiting')"),
                {today.toString(QStringLiteral("yyyy-MM-dd 10:00:00")), U("대기 중")});
    // The window is opened and the table filled while the server still answers; only the later
    // steps meet the silence.
    TfrmSmsMain *w = Open();
    // Shortens the wait for the silent server, so that each failure arrives well inside the 15
    // seconds allowed for it below.
    w->serverTimeoutSec = 2;
    const QString name = QStringLiteral("%1:%2").arg(EnvOrEmpty("TARNWICK_TEST_MYSQL_HOST"), EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT"));
    hung.Hold();
    ASSERT_TRUE(hung.Held());

    // "검색" on the results page: the click returns at once and the window keeps answering
    // until the connect is given up; then one Korean box names the server.
    w->pcSms->setCurrentWidget(w->tsResult);
    // One spy serves both searches; each wait() returns at the next signal, so it can be used
    // again after the server is back.
    QSignalSpy searched(w, &TfrmSmsMain::resultsSearched);
    Stillness still;
    QElapsedTimer click;
    click.start();
    QTest::mouseClick(w->bcmdOk, Qt::LeftButton);
    EXPECT_LT(click.elapsed(), 2000) << "the click held the window";
    EXPECT_FALSE(w->bcmdOk->isEnabled()); // one search at a time
    ASSERT_TRUE(searched.wait(15000));
    EXPECT_LT(still.longest, 3000) << "the window stood still for " << still.longest << " ms";
    EXPECT_EQ(notices, 0); // never the local database's connection notice
    ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages[0].contains(name)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(U("연결하지 못했습니다")));
    EXPECT_TRUE(w->bcmdOk->isEnabled());

    // The settings page counts this month's messages for its gauges: it says on the page that
    // it could not, without a box.
    messages.clear();
    QSignalSpy counted(w, &TfrmSmsMain::quotaRefreshed);
    // Starts a new measurement for the second part, without the time spent on the checks in
    // between.
    still.longest = 0;
    still.since.restart();
    click.restart();
    w->pcSms->setCurrentWidget(w->tsConfig);
    EXPECT_LT(click.elapsed(), 2000) << "showing the page held the window";
    ASSERT_TRUE(counted.wait(15000));
    EXPECT_LT(still.longest, 3000) << "the window stood still for " << still.longest << " ms";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w->labQuotaState->text().contains(name)) << w->labQuotaState->text().toStdString();
    EXPECT_EQ(notices, 0);

    // The server runs again: the same buttons work.
    hung.Resume();
    w->pcSms->setCurrentWidget(w->tsResult);
    QTest::mouseClick(w->bcmdOk, Qt::LeftButton);
    ASSERT_TRUE(searched.wait(15000));
    // The month's result table is empty, so the one hit is the row waiting in the queue.
    EXPECT_EQ(w->labResult_count->text(), U("검색: 1건"));
    w->pcSms->setCurrentWidget(w->tsConfig);
    ASSERT_TRUE(counted.wait(15000));
    EXPECT_TRUE(w->labQuotaState->text().isEmpty());
    EXPECT_EQ(w->cgSms->value(), 1);
}

// The stop arrives while a row is on its way and its answer is missing. Waiting for the answer
// would hold the window, so control must come back within a second, and that one recipient is
// neither sent nor failed but unknown.
TEST_F(SmsSendTest, StopWhileTheServerHangsGivesTheWindowBackAndAsksBeforeTheUnknownRow)
{
    HeldMariaDb hung;
    if (!hung.Known())
        GTEST_SKIP() << "the MariaDB test server's pid is unknown (TARNWICK_SERVER_STATE)";
    SetAccountValue("max_sms", QStringLiteral("10000"));
    CuttingRelay relay(quint16(EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT").toUInt())); // only for its pace
    SetInfoValue("sms_kestrelon_dbport,", QString::number(relay.Port()));
    TfrmSmsMain *w = Open();
    w->mmData->setPlainText(U("{받는분}님, 정기 점검 안내입니다"));
    constexpr int kRecipients = 300;
    for (int i = 0; i < kRecipients; ++i)
        ASSERT_TRUE(w->AddRecipient(QString(), QStringLiteral("0107%1").arg(i, 7, 10, QLatin1Char('0')), true));
    // The server stops answering in the middle of the batch; a moment later the user presses
    // "전송 중지".
    QElapsedTimer heldFor;
    // An invalid timer also means that the stop has not been pressed yet, which keeps the handler
    // below from pressing it twice.
    QElapsedTimer sinceStop;
    QTimer user;
    // Works in two steps: at 20 rows the server is held, and more than 400 ms later the stop is
    // pressed. By then the batch has run into the silence, with one row sent and not answered.
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *p = w->findChild<TfrmSmsSending *>();
        if (!p || sinceStop.isValid())
            return;
        if (!hung.Held() && p->pbIng->value() >= 20) {
            hung.Hold();
            heldFor.start();
        } else if (hung.Held() && heldFor.elapsed() > 400) {
            QTest::mouseClick(p->bcmdCancel, Qt::LeftButton);
            sinceStop.start();
        }
    });
    user.start(5);
    QTest::mouseClick(w->sbSend, Qt::LeftButton);
    // Read right after the click returns, so it is the time from the stop until the window had
    // control again.
    const qint64 back = sinceStop.isValid() ? sinceStop.elapsed() : -1;
    user.stop();
    ASSERT_TRUE(hung.Held());
    ASSERT_GE(back, 0) << "the batch ended before the stop";
    EXPECT_LT(back, 1000) << "control came back " << back << " ms after the stop";
    EXPECT_TRUE(w->sbSend->isEnabled());

    // Only rows the server confirmed count as sent; the one it held is named as unknown and
    // stays in the list with the rest.
    const int sent = summary[1];
    EXPECT_EQ(summary[0], kRecipients);
    EXPECT_GE(sent, 20);
    EXPECT_EQ(summary[2], 0);
    // The first sent numbers are confirmed, so the one at index sent is in doubt. With 20 sent
    // that is 01070000020; 279 were not tried, and 280 stay in the list.
    const QString unknown = QStringLiteral("0107%1").arg(sent, 7, 10, QLatin1Char('0'));
    ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages[0].startsWith(U("전송을 멈췄습니다."))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(U("확인 안 됨")) && messages[0].contains(unknown)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(U("보내지 않음 %1").arg(kRecipients - sent - 1))) << messages[0].toStdString();
    ASSERT_EQ(w->Recipients().size(), kRecipients - sent);
    EXPECT_EQ(w->Recipients().first().number, unknown);

    // The server runs again; the held row may land now, once at most.
    hung.Resume();
    auto count = [this](const QString &where, const QVariantList &values) {
        QSqlQuery q(server->db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM msg_queue ") + where);
        for (const QVariant &v : values)
            q.addBindValue(v);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    };
    // Waits until five readings in a row, 100 ms apart, repeat the one before. A row that the
    // server had already received can then land before it is counted; the start value of -1 keeps
    // the first reading from matching.
    int inQueue = -1;
    for (int settled = 0; settled < 5;) {
        QTest::qWait(100);
        const int now = count(QString(), {});
        settled = now == inQueue ? settled + 1 : 0;
        inQueue = now;
    }
    EXPECT_TRUE(inQueue == sent || inQueue == sent + 1) << inQueue << " rows for " << sent << " sent";
    // Zero or one, depending on whether the held row landed. The value is kept to show that
    // answering "no" changes nothing for this recipient.
    const int unknownRows = count(QStringLiteral("WHERE dstaddr = ?"), {unknown});

    // The next "전송" asks about the unknown one before anything goes; "아니요" leaves it out.
    SetInfoValue("sms_kestrelon_dbport,", EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT"));
    w->RefreshSenderNumbers();
    messages.clear();
    questions.clear();
    answer = false;
    QTest::mouseClick(w->sbSend, Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(unknown)) << questions[0].toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The declined recipient is left out of the total too, so the batch has one recipient fewer
    // than the list held.
    EXPECT_EQ(summary, (std::array<int, 3>{kRecipients - sent - 1, kRecipients - sent - 1, 0}));
    EXPECT_EQ(count(QStringLiteral("WHERE dstaddr = ?"), {unknown}), unknownRows);
    // The queue grows by exactly the recipients that were not tried, so nobody confirmed in the
    // first batch is sent again.
    EXPECT_EQ(count(QString(), {}), inQueue + kRecipients - sent - 1);
}

// A quit signal in the middle of a batch (the program saves what was typed, as the quit path
// does, and ends): the kept message holds only the recipients not known to be queued, the one
// whose row may be in the queue marked and asked about; taken back at the next start and sent
// on "예", every recipient has exactly one row. At every moment: between two rows while the
// server answers, and while a silent server holds a row.
TEST_F(SmsSendTest, ABatchCutByAQuitKeepsOnlyTheRestAndIsNeverSentTwice)
{
    const struct
    {
        const char *what;
        bool hold;
    } moments[] = {{"between rows", false}, {"a row held by a silent server", true}};
    for (const auto &m : moments) {
        SCOPED_TRACE(m.what);
        // Both moments run in one test and share the server and the folder, so rows and kept
        // messages of the first are removed before the second.
        server->Run(QStringLiteral("DELETE FROM msg_queue"));
        QFile::remove(smsdraft::DraftFile());
        HeldMariaDb hung;
        if (m.hold && !hung.Known())
            GTEST_SKIP() << "the MariaDB test server's pid is unknown (TARNWICK_SERVER_STATE)";
        SetAccountValue("max_sms", QStringLiteral("10000"));
        CuttingRelay relay(quint16(EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT").toUInt())); // only for its pace
        SetInfoValue("sms_kestrelon_dbport,", QString::number(relay.Port()));
        TfrmSmsMain *w = Open();
        w->mmData->setPlainText(U("{받는분}님, 정기 점검 안내입니다"));
        constexpr int kRecipients = 300;
        for (int i = 0; i < kRecipients; ++i)
            ASSERT_TRUE(w->AddRecipient(QStringLiteral("R%1").arg(i), QStringLiteral("0108%1").arg(i, 7, 10, QLatin1Char('0')), true));
        // The quit comes once 67 rows are in (for the silent server, a moment after it went
        // silent); what it keeps is read at once, as the next start would find it.
        QByteArray keptAtQuit;
        QElapsedTimer heldFor;
        bool quit = false;
        QTimer user;
        // Waits for 67 rows, then quits at once or, in the silent case, holds the server and comes
        // back until 400 ms have passed. The flag makes sure that the quit happens once, as the
        // timer keeps firing until the batch returns.
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto *p = w->findChild<TfrmSmsSending *>();
            if (!p || quit || p->pbIng->value() < 67)
                return;
            if (m.hold && !hung.Held()) {
                hung.Hold();
                heldFor.start();
                return;
            }
            if (m.hold && heldFor.elapsed() < 400)
                return;
            quit = true;
            // Called from inside the running batch, as a quit signal would; what is saved has to
            // reflect the rows confirmed up to this moment.
            EXPECT_EQ(unsavedwork::SaveAll(), 0);
            QFile f(smsdraft::DraftFile());
            if (f.open(QIODevice::ReadOnly))
                keptAtQuit = f.readAll();
            // The program's end takes the batch's loop with it.
            QTest::mouseClick(p->bcmdCancel, Qt::LeftButton);
        });
        user.start(5);
        QTest::mouseClick(w->sbSend, Qt::LeftButton);
        user.stop();
        ASSERT_TRUE(quit) << "the batch ended before the quit";
        ASSERT_FALSE(keptAtQuit.isEmpty()) << "nothing kept at the quit";
        // The counts below go to the same server and would hang while it is held.
        hung.Resume();
        // The server settles: the held row may land now, once at most.
        const auto queuedNumbers = [this] {
            QStringList numbers;
            QSqlQuery q(server->db);
            if (q.exec(QStringLiteral("SELECT dstaddr FROM msg_queue")))
                while (q.next())
                    numbers << q.value(0).toString();
            return numbers;
        };
        // Repeats the settling wait of the stop test: five unchanged readings before the queue is
        // compared with the kept file.
        qsizetype inQueue = -1;
        for (int settled = 0; settled < 5;) {
            QTest::qWait(100);
            const qsizetype now = queuedNumbers().size();
            settled = now == inQueue ? settled + 1 : 0;
            inQueue = now;
        }

        // The program ended there: the next start finds the file as the quit left it.
        window.reset();
        {
            QFile f(smsdraft::DraftFile());
            // The cancelled batch ran to its end in this process and may have changed the file
            // since. Writing back the bytes read at the quit restores what a program that really
            // ended would have left.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(keptAtQuit);
        }
        const QList<SmsDraft> kept = smsdraft::Load();
        ASSERT_EQ(kept.size(), 1);
        const QStringList queuedList = queuedNumbers();
        const QSet<QString> queued(queuedList.cbegin(), queuedList.cend());
        EXPECT_GE(queued.size(), 67);
        // Every recipient is either queued or kept; one both queued and kept is marked unknown.
        int keptOnly = 0;
        // A recipient in both places is allowed only if the file marks it, since an unmarked one
        // would be sent a second time without a question.
        for (const SmsRecipient &r : kept[0].recipients) {
            if (!queued.contains(r.number))
                ++keptOnly;
            else
                EXPECT_TRUE(kept[0].maybeQueued.contains(TfrmSmsMain::RecipientLine(r))) << r.number.toStdString();
        }
        // With 67 rows queued, 233 recipients must be in the file alone. If the held row landed as
        // well, the queue has 68 and 232 are left; the sum stays 300 either way, so nobody is
        // lost.
        EXPECT_EQ(keptOnly + queued.size(), kRecipients)
            << kept[0].recipients.size() << " kept, " << queued.size() << " queued, " << kept[0].maybeQueued.size() << " unknown";
        if (m.hold) {
            EXPECT_EQ(kept[0].maybeQueued.size(), 1);
        }

        // Taken back and sent: each recipient once.
        SetInfoValue("sms_kestrelon_dbport,", EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT"));
        answer = true;
        questions.clear();
        messages.clear();
        TfrmSmsMain *next = Open();
        // The offer is made while events run, after Open() has returned, so the test has to wait
        // for the question.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !questions.isEmpty(); }, 5000));
        EXPECT_EQ(next->Recipients().size(), kept[0].recipients.size());
        // Forgets the offer, so that the count after the click covers only questions asked by the
        // send.
        questions.clear();
        QTest::mouseClick(next->sbSend, Qt::LeftButton);
        EXPECT_EQ(questions.size(), kept[0].maybeQueued.isEmpty() ? 0 : 1) << questions.join(u'|').toStdString();
        const QStringList all = queuedNumbers();
        EXPECT_EQ(all.size(), kRecipients);
        // List size and set size are both 300: one row for each recipient over the two runs of the
        // window.
        EXPECT_EQ(QSet<QString>(all.cbegin(), all.cend()).size(), kRecipients);
        // Sent whole, the kept copy is gone.
        EXPECT_TRUE(smsdraft::Load().isEmpty());
        // Releases the window before the next round removes the draft file and the rows.
        window.reset();
    }
}

// The message server works here and only the picture server is silent. The upload has to be given
// up after the shortened timeout, and without the picture no row may be queued.
TEST_F(SmsSendTest, APictureServerThatNeverAnswersFailsTheRecipientAndKeepsIt)
{
    StoppedServer ftp; // accepts and never says a word
    ASSERT_NE(ftp.Port(), 0);
    SetInfoValue("sms_kestrelon_ftpport", QString::number(ftp.Port()));
    const QString picture = NewPicture(QStringLiteral("map.jpg"), Qt::blue);
    TfrmSmsMain *w = Open();
    w->serverTimeoutSec = 2;
    w->mmData->setPlainText(U("오시는 길 사진입니다"));
    w->AttachPicture(picture);
    w->AddRecipient(U("가"), QStringLiteral("01012345678"), true);
    // Answers the question about the higher price that comes before a picture message.
    answer = true;
    Stillness still;
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(w->sbSend, Qt::LeftButton);
    EXPECT_LT(clock.elapsed(), 15000) << "the upload was not given up in time";
    EXPECT_LT(still.longest, 3000) << "the window stood still for " << still.longest << " ms";
    // An upload that times out counts its recipient as failed, in contrast to a stop during the
    // upload, which counts nobody.
    EXPECT_EQ(summary, (std::array<int, 3>{1, 0, 1}));
    ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages[0].startsWith(U("이미지 전송을 위한 업로드에 실패했습니다."))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("127.0.0.1:%1").arg(ftp.Port()))) << messages[0].toStdString();
    EXPECT_TRUE(server->Rows(QStringLiteral("msg_queue")).isEmpty());
    // Recipient and picture both stay, so the message can be sent again as it is.
    ASSERT_EQ(w->Recipients().size(), 1);
    EXPECT_EQ(w->PicturePath(), picture);

    // With a picture server that answers, "전송" sends it.
    if (EnvOrEmpty("TARNWICK_TEST_FTP_PORT").isEmpty())
        return;
    SetInfoValue("sms_kestrelon_ftpport", EnvOrEmpty("TARNWICK_TEST_FTP_PORT"));
    w->RefreshSenderNumbers();
    messages.clear();
    QTest::mouseClick(w->sbSend, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(summary, (std::array<int, 3>{1, 1, 0}));
    const QList<QVariantMap> rows = server->Rows(QStringLiteral("msg_queue"));
    ASSERT_EQ(rows.size(), 1);
    // The row names the file by a Windows path; the part after the last backslash is its name in
    // the FTP root, and the file is removed there so that runs do not pile up pictures.
    const QString loc = rows[0]["fileloc1"].toString();
    QFile::remove(EnvOrEmpty("TARNWICK_TEST_FTP_ROOT") + QLatin1Char('/') + loc.mid(loc.lastIndexOf(QLatin1Char('\\')) + 1));
}

// "전송 중지" while the picture goes up to a picture server that says nothing: the batch
// stops as any stop does, no upload failure is reported, and no recipient counts as failed.
TEST_F(SmsSendTest, StopDuringThePictureUploadIsAStopNotAnUploadFailure)
{
    StoppedServer ftp; // accepts and never says a word: the upload is under way until stopped
    ASSERT_NE(ftp.Port(), 0);
    SetInfoValue("sms_kestrelon_ftpport", QString::number(ftp.Port()));
    const QString picture = NewPicture(QStringLiteral("shop.jpg"), Qt::green);
    TfrmSmsMain *w = Open();
    w->serverTimeoutSec = 10; // the stop, not a timeout, ends the upload
    w->mmData->setPlainText(U("매장 사진입니다"));
    w->AttachPicture(picture);
    w->AddRecipient(U("가"), QStringLiteral("01012345678"), true);
    w->AddRecipient(U("나"), QStringLiteral("01012345679"), true);
    answer = true;
    QElapsedTimer uploading;
    QTimer user;
    // The log line shows that the upload has begun. The stop comes 300 ms after it was first seen,
    // so it falls into the transfer and not into the steps before it.
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!w->mmLog->toPlainText().contains(QStringLiteral("Uploading start")))
            return;
        if (!uploading.isValid())
            uploading.start();
        auto *p = w->findChild<TfrmSmsSending *>();
        if (p && p->bcmdCancel->isEnabled() && uploading.elapsed() > 300)
            QTest::mouseClick(p->bcmdCancel, Qt::LeftButton);
    });
    user.start(5);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(w->sbSend, Qt::LeftButton);
    user.stop();
    ASSERT_TRUE(uploading.isValid()) << "the upload never started";
    // The bound lies below the 10 second timeout set above, so a send that ends in time was ended
    // by the stop.
    EXPECT_LT(clock.elapsed(), 8000) << "the stop did not end the upload";
    // Two recipients in the batch, none sent and none failed; both are still in the list below.
    EXPECT_EQ(summary, (std::array<int, 3>{2, 0, 0}));
    ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(messages[0].contains(U("업로드에 실패"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].startsWith(U("전송을 멈췄습니다."))) << messages[0].toStdString();
    EXPECT_TRUE(server->Rows(QStringLiteral("msg_queue")).isEmpty());
    EXPECT_EQ(w->Recipients().size(), 2);
    EXPECT_EQ(w->PicturePath(), picture);
}

// 45 Hangul characters and one '!' make 91 bytes, one over what a plain SMS holds. Declining the
// price question queues nothing and keeps the message, so the second click sends the same text as
// type 3/2.
TEST_F(SmsSendTest, LongTextAsksFirstAndGoesAsLms)
{
    TfrmSmsMain *w = Open();
    w->mmData->setPlainText(QString(45, QChar(0xD55C)) + QLatin1Char('!'));
    w->AddRecipient(U("가"), QStringLiteral("01012345678"), true);
    answer = false;
    w->sbSendClick();
    EXPECT_EQ(questions, QStringList{TfrmSms_mms_check::Explanation()});
    EXPECT_TRUE(server->Rows(QStringLiteral("msg_queue")).isEmpty());
    answer = true;
    w->sbSendClick();
    const QList<QVariantMap> rows = server->Rows(QStringLiteral("msg_queue"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["msg_type"].toString(), QStringLiteral("3"));
    EXPECT_EQ(rows[0]["ext_smstype"].toString(), QStringLiteral("2"));
}

// Each case breaks one rule, and the message tells which. The text is measured after trimming, so
// "  abcd  " counts as four. Two recipients against a limit of 1 are refused as a whole: the first
// is not sent either.
TEST_F(SmsSendTest, ChecksAndQuotaRefuseWithTheirMessages)
{
    struct Case
    {
        const char *name;
        QString text;
        QString sender;
        int recipients;
        QString maxSms;
        QString message;
    };
    const QList<Case> cases = {
        {"four letters", QStringLiteral("  abcd  "), QStringLiteral("0212345678"), 1, "100", U("전송할 문자가 최소한 5자 이상 이어야 합니다.")},
        {"no recipient", U("안녕하세요"), QStringLiteral("0212345678"), 0, "100", U("문자를 보낼 대상이 없습니다.")},
        {"sender of 7 digits", U("안녕하세요"), QStringLiteral("123-4567"), 1, "100", U("보내는 쪽 전화 번호가 올 바르지 않습니다.")},
        {"quota", U("안녕하세요"), QStringLiteral("0212345678"), 2, "1", U("월 발송제한량을 초과하였습니다.")},
        {"quota of 0", U("안녕하세요"), QStringLiteral("0212345678"), 1, "0", U("월 발송제한량을 초과하였습니다.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetAccountValue("max_sms", c.maxSms);
        // Opened anew per case, after the limit was written, so that neither text nor recipients
        // of the case before are left.
        TfrmSmsMain *w = Open();
        w->mmData->setPlainText(c.text);
        w->cbSendtel->setEditText(c.sender);
        // The index becomes the last digit, since two equal entries would be listed only once.
        for (int i = 0; i < c.recipients; ++i)
            w->AddRecipient(QString(), QStringLiteral("0101234567%1").arg(i), true);
        messages.clear();
        w->sbSendClick();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(c.message)) << messages[0].toStdString();
        EXPECT_TRUE(server->Rows(QStringLiteral("msg_queue")).isEmpty());
    }
}

// One upload serves the whole batch: both rows name the same file. The stored bytes are compared
// with the original, so a transfer that altered line ends or cut the file would show.
TEST_F(SmsSendTest, MmsUploadsThePictureOnceAndNamesIt)
{
    if (EnvOrEmpty("TARNWICK_TEST_FTP_PORT").isEmpty())
        GTEST_SKIP() << "no FTP server: TARNWICK_TEST_FTP_* not set";
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString picture = folder->File(QStringLiteral("My Photo.JPG"));
    ASSERT_TRUE(image.save(picture, "JPEG"));
    TfrmSmsMain *w = Open();
    w->mmData->setPlainText(U("사진 보냅니다"));
    w->AttachPicture(picture);
    EXPECT_EQ(w->labJpg->text(), picture); // the real case is kept
    w->AddRecipient(U("가"), QStringLiteral("01012345678"), true);
    w->AddRecipient(U("나"), QStringLiteral("01012345679"), true);
    answer = true;
    w->sbSendClick();
    EXPECT_EQ(summary, (std::array<int, 3>{2, 2, 0}));
    const QList<QVariantMap> rows = server->Rows(QStringLiteral("msg_queue"));
    ASSERT_EQ(rows.size(), 2);
    const QString loc = rows[0]["fileloc1"].toString();
    EXPECT_EQ(rows[1]["fileloc1"].toString(), loc);
    ASSERT_TRUE(loc.startsWith(QStringLiteral("C:\\KestrelonMessage\\_image_\\tester_")));
    // The path in the row is written as a Windows path; only its last part exists on the test's
    // FTP root.
    const QString name = loc.mid(loc.lastIndexOf(QLatin1Char('\\')) + 1);
    QFile remote(EnvOrEmpty("TARNWICK_TEST_FTP_ROOT") + QLatin1Char('/') + name);
    ASSERT_TRUE(remote.open(QIODevice::ReadOnly));
    EXPECT_EQ(remote.readAll(), folder->ReadFile(QStringLiteral("My Photo.JPG")));
    EXPECT_EQ(rows[0]["filesize1"].toLongLong(), QFileInfo(picture).size());
    remote.remove();
    EXPECT_TRUE(w->mmLog->toPlainText().contains(QStringLiteral("Upload ok")));

    // An upload that fails queues nothing and says so.
    server->Run(QStringLiteral("DELETE FROM msg_queue"));
    // From here on the login is refused; together with the reload below, the same window then
    // meets an upload that fails at once.
    SetInfoValue("sms_kestrelon_ftppwd", QStringLiteral("wrong"));
    w->RefreshSenderNumbers(); // reloads the settings
    messages.clear();
    w->sbSendClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(U("이미지 전송을 위한 업로드에 실패했습니다."))) << messages[0].toStdString();
    EXPECT_TRUE(server->Rows(QStringLiteral("msg_queue")).isEmpty());
    // Neither recipient got the message: both failed, and both stay for a resend.
    EXPECT_EQ(summary, (std::array<int, 3>{2, 0, 2}));
    EXPECT_EQ(w->Recipients().size(), 2);
}

// One search covers two tables, the month's results and the queue, and lists them together by
// time. What the page shows is translated from the codes: '3' reads as MMS, result 100 as a
// delivered message, and a waiting row has no result yet.
TEST_F(SmsSendTest, ResultsPageListsTheMonth)
{
    TfrmSmsMain *w = OpenResultsOfTheMonth();
    auto search = [w] { return SearchResults(w); };
    ASSERT_TRUE(search());
    EXPECT_EQ(w->labResult_count->text(), U("검색: 3건"));
    QStandardItemModel *m = w->resultModel;
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->item(0, 0)->text(), QStringLiteral("MMS"));
    EXPECT_EQ(m->item(0, 1)->text(), U("결과수신"));
    EXPECT_EQ(m->item(0, 7)->text(), U("MMSC 전달 성공"));
    EXPECT_EQ(m->item(1, 7)->text(), QString()); // 204 has no explanation
    EXPECT_EQ(m->item(2, 1)->text(), U("전송대기"));
    EXPECT_EQ(m->item(2, 3)->text(), U("대기 중"));
    // Column 6 holds the raw result code, which the page keeps hidden next to its explanation in
    // column 7.
    EXPECT_TRUE(w->rdgResult->isColumnHidden(6));
    // Selecting a row fills the text box beside the list, here with the text of the queued
    // message.
    w->rdgResult->setCurrentIndex(m->index(2, 0));
    EXPECT_EQ(w->mmResultText->toPlainText(), QStringLiteral("waiting"));

    // The subject is matched in part: "결과" finds "결과 3" and "결과 2" but not "대기 중".
    w->edSubject->setText(U("결과"));
    ASSERT_TRUE(search());
    EXPECT_EQ(w->labResult_count->text(), U("검색: 2건"));
    // The fixture has dropped old result tables, so none exists for 2013; the page must then
    // report an empty list and not an error.
    w->cbResult_year->setCurrentText(QStringLiteral("2013"));
    ASSERT_TRUE(search());
    EXPECT_EQ(w->labResult_count->text(), U("[자료 없음]"));
}

// Every column but the subject shows its title and its texts whole, in the user's list font:
// the type and the time of sending are not cut.
TEST_F(SmsSendTest, ResultsPageShowsEveryColumnWhole)
{
    TfrmSmsMain *w = OpenResultsOfTheMonth();
    w->show();
    ASSERT_TRUE(SearchResults(w));
    QTableView *grid = w->rdgResult;
    QStandardItemModel *m = w->resultModel;
    ASSERT_EQ(m->rowCount(), 3);
    for (int c = 0; c < m->columnCount(); ++c) {
        // The subject is left out because its text may be longer than the column; it only has to
        // keep a minimum width, checked at the end.
        if (grid->isColumnHidden(c) || c == 3)
            continue;
        const QString title = m->headerData(c, Qt::Horizontal).toString();
        SCOPED_TRACE(title.toStdString());
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c));
        // The title alone is not enough, as a cell can need more room than its header, for example
        // the full time of sending.
        for (int r = 0; r < m->rowCount(); ++r)
            EXPECT_GE(grid->columnWidth(c), grid->sizeHintForIndex(m->index(r, c)).width()) << m->item(r, c)->text().toStdString();
    }
    EXPECT_GE(grid->columnWidth(3), 338);
}

// "엑셀로 저장" on the results page writes the listed messages, read back by the programs an
// office opens the file with.
TEST_F(SmsSendTest, ResultsPageExportsTheListedMessages)
{
    TfrmSmsMain *w = OpenResultsOfTheMonth();
    ASSERT_TRUE(SearchResults(w));
    ASSERT_EQ(w->resultModel->rowCount(), 3);
    // Looked up inside the results page by its object name.
    auto *excel = w->tsResult->findChild<QPushButton *>(QStringLiteral("sbExcel"));
    ASSERT_TRUE(excel);
    QString opened;
    // Catches the finished file instead of starting an office program, and reports success so that
    // the export is not treated as failed.
    TfrmDataToExcel::SetFileOpener([&](const QString &path) {
        opened = path;
        return true;
    });
    TfrmDataToExcel::SetFolderChooser([&](QWidget *, const QString &) { return folder->Path(); });
    const struct
    {
        const char *what;
        bool html;
        const char *file, *infilter;
    } cases[] = {{"worksheet", false, "excel_temp.xls", ""}, {"html page", true, "excel_temp.htm", "HTML (StarCalc)"}};
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        opened.clear();
        // Without this a file from an earlier round could pass for the new one.
        QFile::remove(folder->File(c.file));
        // The export dialog as the user answers it: the format, the folder, OK.
        QTimer::singleShot(0, [&] {
            if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 3000))
                return;
            auto *dialog = qobject_cast<TfrmDataToExcel *>(QApplication::activeModalWidget());
            // Some other modal window would block the click below for good; it is closed, and the
            // missing file then fails the test.
            if (!dialog) {
                QApplication::activeModalWidget()->close();
                return;
            }
            (c.html ? dialog->rbHtml : dialog->rbExcel)->setChecked(true);
            QTest::mouseClick(dialog->sbPhoto_path_option, Qt::LeftButton);
            QTest::mouseClick(dialog->bcmdOk, Qt::LeftButton);
        });
        QTest::mouseClick(excel, Qt::LeftButton);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        // Both paths are brought to their canonical form, as the same file may be reached through
        // links or a different spelling.
        EXPECT_EQ(QFileInfo(opened).canonicalFilePath(), QFileInfo(folder->File(c.file)).canonicalFilePath());
        ASSERT_TRUE(QFile::exists(folder->File(c.file)));

        // What the grid shows, row by row, as the grid shows it: the phone numbers with their
        // leading 0 and the times as written, also where the reader of the page would take
        // them for numbers of its own; the hidden result code is not part of the list.
        const QList<QStringList> listed = {
            {U("타입"), U("상태"), U("발송 시각"), U("제목"), U("수신자"), U("전화번호"), U("결과"), U("발신자 ID")},
            {QStringLiteral("MMS"), U("결과수신"), today + QStringLiteral(" 09:00:00"), U("결과 3"), U("홍길동"),
             QStringLiteral("01012345678"), U("MMSC 전달 성공"), QStringLiteral("ACC-1")},
            {QStringLiteral("MMS"), U("송신완료"), today + QStringLiteral(" 09:01:00"), U("결과 2"), U("홍길동"),
             QStringLiteral("01012345678"), QString(), QStringLiteral("ACC-1")},
            {QStringLiteral("SMS"), U("전송대기"), today + QStringLiteral(" 10:00:00"), U("대기 중"), QString(),
             QStringLiteral("01099998888"), QString(), QStringLiteral("ACC-1")},
        };
        // Filled only with the readers present on this machine, so without either the test still
        // checks that the right file was written and opened. The xlrd reader is used for the
        // worksheet alone.
        QList<std::pair<const char *, QList<QStringList>>> readings;
        if (!c.html && XlrdInstalled()) {
            QString error;
            readings.append({"xlrd", XlrdCells(folder->File(c.file), &error)});
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
        if (LibreOfficeInstalled())
            readings.append({"LibreOffice", LibreOfficeCells(folder->File(c.file), QLatin1String(c.infilter), folder->Path())});
        for (auto &[reader, rows] : readings) {
            SCOPED_TRACE(reader);
            if (c.html) {
                // The page opens with the list's title above the table.
                ASSERT_FALSE(rows.isEmpty());
                EXPECT_EQ(rows.first().value(0), U("문자 발송 결과 리스트"));
                rows.removeFirst();
            }
            ASSERT_EQ(rows.size(), listed.size());
            for (int r = 0; r < listed.size(); ++r) {
                // Compares the number of cells too, since value() would return an empty string for
                // a missing one and hide it.
                EXPECT_EQ(rows[r].size(), listed[r].size()) << "row " << r;
                for (int col = 0; col < listed[r].size(); ++col)
                    EXPECT_EQ(rows[r].value(col), listed[r].value(col)) << "row " << r << " column " << col;
            }
        }
    }
    // Both hooks are static and refer to local variables of this test, so they are cleared before
    // those go away.
    TfrmDataToExcel::SetFileOpener({});
    TfrmDataToExcel::SetFolderChooser({});
}

// There is no save button in this path: going to another page is what stores the values, so the
// test switches pages and then reads the settings afresh. The send afterwards must already obey
// the withdrawn consent.
TEST_F(SmsWindowTest, LeavingTheSettingsPageSavesTheTermsAndNumbers)
{
    TfrmSmsMain *w = Open();
    EXPECT_TRUE(w->cbSms_agree->isChecked());
    w->pcSms->setCurrentWidget(w->tsConfig);
    w->cbSms_agree->setChecked(false);
    w->edRtel2->setText(QStringLiteral("010-5555-6666"));
    w->pcSms->setCurrentWidget(w->tsSms);
    SmsSettings stored;
    LoadSmsSettings(stored);
    EXPECT_EQ(stored.SMS_AGREE, 0);
    // The field edRtel2 is the second number and is stored at index 1, as the array starts at 0.
    EXPECT_EQ(stored.RTEL[1], QStringLiteral("010-5555-6666"));
    // The next send is refused with the terms message.
    w->mmData->setPlainText(U("안녕하세요 반갑습니다"));
    w->AddRecipient(U("가"), QStringLiteral("01012345678"), true);
    messages.clear();
    w->sbSendClick();
    EXPECT_EQ(messages, QStringList{U("문자 서비스 이용 약관에 동의하셔야 문자를 보낼 수 있습니다.")});
}

// Changes a different part of each group, applies once and reads everything back, so that a value
// stored under the wrong group would show. Group 0 is the ring, 1 the answered call, 2 the missed
// call.
TEST_F(SmsWindowTest, AutomaticMessagePageStoresEveryGroup)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString jpg = folder->File(QStringLiteral("Map.JPG"));
    const QString gif = folder->File(QStringLiteral("anim.gif"));
    ASSERT_TRUE(image.save(jpg, "JPEG"));
    // Neither the name nor the content of this file is JPEG; it is expected to be left out when
    // group 2 takes it.
    ASSERT_TRUE(image.save(gif, "PNG"));
    TfrmSmsMain *w = Open();
    w->pcSms->setCurrentWidget(w->tsCallback);
    EXPECT_TRUE(w->cbFirstcall->isChecked());
    // Turning this option off hides the choice that belongs to it.
    w->cbFirstcall->setChecked(false);
    EXPECT_TRUE(w->rgAready_seekmode->isHidden());
    w->cbUrlCallback_tel->setEditText(QStringLiteral("0212345678"));
    w->autoGroups[0].box->setChecked(true);
    w->autoGroups[0].memo->setPlainText(U("반갑습니다\n\n다시 연락드리겠습니다"));
    w->autoGroups[0].title->setText(U("인사"));
    w->TakeAutoPicture(1, jpg);
    w->TakeAutoPicture(2, gif); // not a JPEG: no picture
    messages.clear();
    w->findChild<QPushButton *>(QStringLiteral("sbCallbackApply"))->click();
    EXPECT_EQ(messages, QStringList{U("적용 되었습니다.")});
    SmsSettings stored;
    LoadSmsSettings(stored);
    EXPECT_EQ(stored.autosend_firstcall, 0);
    EXPECT_EQ(stored.autosend_callback_tel, QStringLiteral("0212345678"));
    EXPECT_EQ(stored.autosend_callring.flag, 1);
    // The box holds plain \n line breaks, while the stored text has \r\n, including for the empty
    // line between.
    EXPECT_EQ(stored.autosend_callring.text, U("반갑습니다\r\n\r\n다시 연락드리겠습니다"));
    EXPECT_EQ(stored.autosend_callring.title, U("인사"));
    EXPECT_EQ(stored.autosend_callafter.img, jpg);
    EXPECT_TRUE(stored.autosend_ringafter.img.isEmpty());
}

TEST_F(SmsWindowTest, AccountDialogSavesOnlyMatchingPasswords)
{
    TfrmSmsConfig dialog;
    dialog.Load();
    EXPECT_EQ(dialog.edId->text(), QStringLiteral("tester"));
    EXPECT_EQ(dialog.edPwd1->echoMode(), QLineEdit::Password);
    dialog.edId->setText(QStringLiteral("newid"));
    dialog.edPwd1->setText(QStringLiteral("abc"));
    dialog.edPwd2->setText(QStringLiteral("abd"));
    // The whole file is compared, so a refused save that still changed some other key would be
    // noticed.
    const QByteArray before = folder->ReadFile(QStringLiteral("system/smsclient.ini"));
    EXPECT_FALSE(dialog.SaveClick());
    EXPECT_EQ(messages, QStringList{U("비밀번호 입력이 잘못 되었습니다.")});
    EXPECT_EQ(folder->ReadFile(QStringLiteral("system/smsclient.ini")), before);
    dialog.edPwd2->setText(QStringLiteral("abc"));
    dialog.edRtel[3]->setText(QStringLiteral("0311112222"));
    dialog.edConv[0]->setText(U("새탭"));
    // The second password has been corrected, so the same dialog now saves; ok tells the opener
    // that it did.
    EXPECT_TRUE(dialog.SaveClick());
    EXPECT_EQ(dialog.ok, 1);
    SmsSettings stored;
    LoadSmsSettings(stored);
    EXPECT_EQ(stored.KESTRELON_ID, QStringLiteral("newid"));
    EXPECT_EQ(stored.KESTRELON_PWD, QStringLiteral("abc"));
    EXPECT_EQ(stored.RTEL[3], QStringLiteral("0311112222"));
    // The field edConv[0] is stored as the title of the first sample tab.
    EXPECT_EQ(stored.EXAMTITLE[0], U("새탭"));
    EXPECT_EQ(stored.host, QStringLiteral("127.0.0.1")); // the connection keys stay
}

// Joins the scope dialog, the group search and the recipient list. The picker hands over name and
// number quietly, so numbers the window refuses, or already has, are passed over without a box.
TEST_F(SmsWindowTest, ScopeDialogAndPicker)
{
    TfrmSmsmode mode;
    mode.cbAfter->setChecked(true);
    mode.rgSendmode[2]->setChecked(true);
    // Choosing one of the send modes clears the separate check box, so the two cannot be set
    // together.
    EXPECT_FALSE(mode.cbAfter->isChecked());
    EXPECT_EQ(mode.SendMode(), 2);

    // The three contacts differ in what happens to them: a valid mobile number, one of only nine
    // characters, and a landline in another group.
    Exec(QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, HPHONE, CONCERN1, SEX) VALUES (?, 'admin', 'HQ', ?, ?, ?, '')"),
         {QStringLiteral("o1"), U("나영"), QStringLiteral("011-123-4567"), U("친구 100%")});
    Exec(QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, HPHONE, CONCERN1, SEX) VALUES (?, 'admin', 'HQ', ?, ?, ?, '')"),
         {QStringLiteral("o2"), U("가람"), QStringLiteral("010123456"), U("친구")});
    Exec(QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, HPHONE, CONCERN1, SEX) VALUES (?, 'admin', 'HQ', ?, ?, ?, '')"),
         {QStringLiteral("o3"), U("다솜"), QStringLiteral("02-1234-5678"), U("거래처")});
    TfrmSmsMain *w = Open();
    TfrmSeeklist picker([w](const QString &name, const QString &number) { w->AddRecipient(name, number, true); });
    // Blanks alone count as no group and list nobody, not everybody.
    picker.GroupChanged(QStringLiteral("   "));
    EXPECT_EQ(picker.model->rowCount(), 0);
    picker.GroupChanged(QStringLiteral("0%"));
    EXPECT_EQ(picker.model->rowCount(), 1); // '%' typed is a plain character
    // The group is matched by part of its name, so "친구" finds both "친구" and "친구 100%". The list is
    // sorted by name, with "가람" ahead of "나영".
    picker.GroupChanged(U("친구"));
    ASSERT_EQ(picker.model->rowCount(), 2);
    EXPECT_EQ(picker.model->item(0, 0)->text(), U("가람"));
    picker.RegisterClick();
    picker.RegisterClick(); // a repeat adds nothing
    EXPECT_EQ(Lines(w->lbTels), QStringList{U("나영    :0111234567")}); // 9 characters skipped, digits kept
    picker.GroupChanged(U("거래처"));
    picker.RegisterClick(); // a landline is not a recipient
    EXPECT_EQ(w->Recipients().size(), 1);
}

// Saves two samples on one tab and shows that the others stay empty. Taking a sample replaces both
// title and text, and deleting asks first.
TEST_F(SmsWindowTest, TextSamplesAreSavedPerTabAndTaken)
{
    TfrmSmsMain *w = Open();
    w->tcExam->setCurrentIndex(3);
    for (const QString &title : {U("하나"), U("가나")}) {
        w->edTitle->setText(title);
        w->mmData->setPlainText(title + U(" 본문"));
        ASSERT_TRUE(w->SaveSample());
    }
    EXPECT_EQ(w->dcgExam->count(), 2);
    // Both rows must have an OID of their own, although they were saved one right after the other.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(DISTINCT OID) FROM SMSEXAM WHERE TABOID = 'TAB3'")).toInt(), 2);
    w->tcExam->setCurrentIndex(0);
    EXPECT_EQ(w->dcgExam->count(), 0);
    w->TakeTextSample(0); // an empty tab changes nothing
    EXPECT_EQ(w->edTitle->text(), U("가나"));
    w->tcExam->setCurrentIndex(3);
    ASSERT_EQ(w->dcgExam->count(), 2);
    w->mmData->clear();
    // "하나" was saved first but sits at index 1, as the list is ordered by title.
    w->TakeTextSample(1);
    EXPECT_EQ(w->edTitle->text(), U("하나"));
    EXPECT_EQ(w->mmData->toPlainText(), U("하나 본문"));

    struct Case
    {
        QString title, text, message;
    };
    // The limit is in bytes: 126 Hangul characters make 252, two more than the 250 that fit. An
    // empty sample is refused before its missing title is mentioned.
    const QList<Case> refusals = {
        {QString(), QString(), U("내용 또는 이미지파일이 없습니다. 내용을 입력해 주세요 ")},
        {QString(), U("본문"), U("제목을 입력해 주세요 ")},
        {U("길다"), QString(126, QChar(0xAC00)), U("보관할 수 있는 문자는 250 바이트(한글 125자), 제목은 80 바이트까지입니다.")},
    };
    for (const Case &c : refusals) {
        w->edTitle->setText(c.title);
        w->mmData->setPlainText(c.text);
        messages.clear();
        EXPECT_FALSE(w->SaveSample());
        EXPECT_EQ(messages, QStringList{c.message});
    }
    answer = false;
    w->DeleteTextSample(0);
    EXPECT_EQ(w->dcgExam->count(), 2);
    answer = true;
    w->DeleteTextSample(0);
    EXPECT_EQ(w->dcgExam->count(), 1);
}

// The sample list is read from a folder and not from the database. Of the three files placed there
// only the real JPEG appears; a text file and a .jpg with other content are passed over.
TEST_F(SmsWindowTest, PictureSamplesComeFromTheSampleFolder)
{
    QDir().mkpath(folder->File(QStringLiteral("MmsSample")));
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(folder->File(QStringLiteral("MmsSample/Flower.JPG")), "JPEG"));
    folder->WriteFile(QStringLiteral("MmsSample/readme.txt"), "not a picture");
    folder->WriteFile(QStringLiteral("MmsSample/broken.jpg"), "not a jpeg");
    const QString outside = folder->File(QStringLiteral("Sea.jpg"));
    ASSERT_TRUE(image.save(outside, "JPEG"));
    TfrmSmsMain *w = Open();
    ASSERT_EQ(w->dcgMmsexam->count(), 1);
    w->TakePictureSample(0);
    EXPECT_EQ(w->PicturePath(), folder->File(QStringLiteral("MmsSample/Flower.JPG")));

    // A picture-only save copies the picture once, without a text row.
    w->AttachPicture(outside);
    w->mmData->clear();
    w->edTitle->clear();
    // Saving twice must leave a single copy: Flower.JPG plus one Sea.jpg give the two entries
    // counted next.
    EXPECT_TRUE(w->SaveSample());
    EXPECT_TRUE(w->SaveSample());
    EXPECT_EQ(w->dcgMmsexam->count(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SMSEXAM")).toInt(), 0);

    answer = true;
    w->DeletePictureSample(0); // Flower.JPG
    // Deleting a sample removes the file itself, not just its entry in the list.
    EXPECT_FALSE(QFile::exists(folder->File(QStringLiteral("MmsSample/Flower.JPG"))));
    EXPECT_EQ(w->dcgMmsexam->count(), 1);
    EXPECT_TRUE(w->PicturePath().isEmpty());
}

// The stored result decides whether the notice comes back. Confirming without the check box leaves
// it at -2; with the box checked it becomes 0 and the stored text is emptied.
TEST_F(SmsWindowTest, AutoResultNoticeCanBeSilenced)
{
    SmsSettings s;
    LoadSmsSettings(s);
    s.last_auto_result = -2;
    SaveSmsAutoSendResult(s);
    // The notice works on the data module's settings, so the stored result is loaded there before
    // it is built.
    LoadSmsSettings(dm->SmsSettings);
    TfrmSmsAutoResult notice;
    notice.ConfirmClick(); // without the box: the notice returns at the next start
    LoadSmsAutoSendResult(s);
    EXPECT_EQ(s.last_auto_result, -2);
    notice.cbDelete->setChecked(true);
    notice.ConfirmClick();
    LoadSmsAutoSendResult(s);
    EXPECT_EQ(s.last_auto_result, 0);
    EXPECT_TRUE(s.last_auto_text.isEmpty());
}

// --- Screenshots --------------------------------------------------------------------------

TEST_F(SmsWindowTest, ScreenMessageWindowWithRecipients)
{
    folder->WriteFile(QStringLiteral("system/sms_license.txt"), "");
    TfrmSmsMain *w = Open();
    w->edTitle->setText(U("12월 정기 점검 안내"));
    w->mmData->setPlainText(U("{받는분}님, 안녕하세요.\n12월 15일(화) 오전 10시에 정기 점검이 있습니다.\n문의: 02-1234-5678"));
    w->AddRecipient(U("김철수"), QStringLiteral("010-1111-2222"), true);
    w->AddRecipient(U("이영희"), QStringLiteral("010-3333-4444"), true);
    w->AddRecipient(U("박민수"), QStringLiteral("011-555-6666"), true);
    w->AddRecipient(QString(), QStringLiteral("01077778888"), true);
    // Taken with four recipients of different kinds, among them a ten-digit number and one without
    // a name, so that the picture shows each form of a list line.
    const QImage shot = SaveScreenshot(w, QStringLiteral("sms_window.png"));
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(Lines(w->lbTels), (QStringList{U("김철수  :01011112222"), U("이영희  :01033334444"), U("박민수  :0115556666"),
                                             U("수신자:01077778888")}));
    EXPECT_EQ(w->labTel->text(), QStringLiteral("4"));
    EXPECT_EQ(w->pcSms->tabText(0), U("(문자)서비스"));
}

TEST_F(SmsSendTest, ScreenResultsList)
{
    server->CreateResultTable(server->month);
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The values stand in the order of the placeholders in the INSERT below: time, subject, name,
    // number, stat, result and type.
    const QList<QVariantList> rows = {
        {day + QStringLiteral(" 09:10:00"), U("정기 점검 안내"), U("김철수"), QStringLiteral("01011112222"), 3, QStringLiteral("100"), QStringLiteral("1")},
        {day + QStringLiteral(" 09:10:01"), U("정기 점검 안내"), U("이영희"), QStringLiteral("01033334444"), 2, QString(), QStringLiteral("1")},
        {day + QStringLiteral(" 11:30:00"), U("신제품 소개"), U("박민수"), QStringLiteral("0115556666"), 3, QStringLiteral("100"), QStringLiteral("3")},
    };
    for (const QVariantList &r : rows)
        server->Run(QStringLiteral("INSERT INTO %1 (msg_type, ext_smspwd, request_time, subject, ext_smsname, dstaddr, stat, result, ext_smstype, text) "
                                   "VALUES ('1', 'ACC-1', ?, ?, ?, ?, ?, ?, ?, 'body')").arg(server->month),
                    r);
    // This row lies in the queue with type '2', so it is listed last, as a waiting LMS.
    server->Run(QStringLiteral("INSERT INTO msg_queue (msg_type, ext_smspwd, request_time, subject, ext_smsname, dstaddr, stat, ext_smstype, text) "
                               "VALUES ('1', 'ACC-1', ?, ?, ?, '01077778888', '0', '2', 'body')"),
                {day + QStringLiteral(" 14:00:00"), U("예약 안내"), U("수신자")});
    TfrmSmsMain *w = Open();
    w->pcSms->setCurrentWidget(w->tsResult);
    // Set up before the search starts, since its end is announced only by this signal.
    QSignalSpy searched(w, &TfrmSmsMain::resultsSearched);
    w->SearchResults();
    ASSERT_TRUE(searched.wait(10000));
    const QImage shot = SaveScreenshot(w, QStringLiteral("sms_results.png"));
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(w->labResult_count->text(), U("검색: 4건"));
    EXPECT_EQ(w->resultModel->item(0, 3)->text(), U("정기 점검 안내"));
    EXPECT_EQ(w->resultModel->item(3, 1)->text(), U("전송대기"));
    EXPECT_EQ(w->resultModel->item(3, 0)->text(), QStringLiteral("LMS"));
}

} // namespace

namespace {
// The main program opens the window through a factory found by its tag. Built that way it must be
// a child of the given panel, start on the message page and delete itself on close, unlike the
// windows made by Open().
TEST_F(SmsWindowTest, ListWindowOfTagSixIsEmbedded)
{
    RegisterMessagingSubsystem();
    const ListWindowFactory factory = FindListWindow(kSmsListWindowTag);
    ASSERT_TRUE(factory);
    // Owns the window created by the factory, so nothing has to be deleted at the end of the test.
    QWidget panel;
    QWidget *w = factory(&panel);
    auto *sms = qobject_cast<TfrmSmsMain *>(w);
    ASSERT_NE(sms, nullptr);
    EXPECT_FALSE(sms->isWindow());
    EXPECT_EQ(sms->parentWidget(), &panel);
    EXPECT_EQ(sms->pcSms->currentWidget(), sms->tsSms);
    EXPECT_TRUE(sms->testAttribute(Qt::WA_DeleteOnClose));
    // The registrations are global and would otherwise be seen by tests that run later in this
    // process.
    RegisterListWindow(kSmsListWindowTag, {});
    RegisterMessaging(nullptr);
}
} // namespace

// --- A written message at the window's own close ------------------------------------------

namespace {

// Waits (at most 5 s) until `done` holds, the window's events running meanwhile.
bool WaitFor(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
        QTest::qWait(20);
    // Asked once more, so that a condition that came true during the last wait still counts.
    return done();
}

// One answer to the close question and its two effects, whether the window goes and whether the
// text is stored for later.
struct OwnCloseCase
{
    const char *what;
    SaveAnswer answer;
    bool closes;
    bool kept; // offered by the next message window
};

// Lets the test framework print the case by its name in failure messages.
std::ostream &operator<<(std::ostream &os, const OwnCloseCase &c)
{
    return os << c.what;
}

class SmsWindowClose : public SmsWindowTest, public ::testing::WithParamInterface<OwnCloseCase>
{
};

// Types a message with real key and mouse events and closes the window under each of the three
// answers. The follow-up then opens another window and checks that it offers the message when it
// was kept and stays silent otherwise.
TEST_P(SmsWindowClose, AWrittenMessageIsAskedForAndKeptForTheNextWindow)
{
    const OwnCloseCase &c = GetParam();
    QStringList asked;
    SetSaveAnswerer([&asked, &c](const QString &text) {
        asked << text;
        return c.answer;
    });
    TfrmSmsMain *w = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::mouseClick(w->mmData->viewport(), Qt::LeftButton);
    QTest::keyClicks(w->mmData, QStringLiteral("Meeting moved to 2 pm"));
    QTest::mouseClick(w->edTitle, Qt::LeftButton);
    QTest::keyClicks(w->edTitle, QStringLiteral("Meeting"));
    QTest::keyClicks(w->edTel, QStringLiteral("010-2345-6789"));
    QTest::keyClick(w->edTel, Qt::Key_Return);
    // close() returns false when the window refuses to go, which must happen only for the answer
    // that keeps it open.
    EXPECT_EQ(w->close(), c.closes);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(w->isVisible(), !c.closes);
    SetSaveAnswerer({});
    const QList<SmsDraft> drafts = smsdraft::Load();
    ASSERT_EQ(drafts.size(), c.kept ? 1 : 0);
    if (c.kept) {
        EXPECT_EQ(drafts[0].text, QStringLiteral("Meeting moved to 2 pm"));
        // The file holds message text and phone numbers, so neither the group nor others may read
        // it.
        EXPECT_EQ(QFileInfo(smsdraft::DraftFile()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                  QFileDevice::Permissions{});
    }

    // The next message window offers what was kept; taken, it is there as it was written.
    window.reset();
    answer = true;
    questions.clear();
    TfrmSmsMain *next = Open();
    if (!c.kept) {
        // Offers arrive through the event loop; the pause gives one the time to appear before its
        // absence is checked.
        QTest::qWait(300);
        EXPECT_TRUE(questions.isEmpty()) << questions.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(next->mmData->toPlainText().isEmpty());
        return;
    }
    ASSERT_TRUE(WaitFor([&] { return !questions.isEmpty(); }));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("Meeting"))) << questions[0].toStdString();
    EXPECT_EQ(next->mmData->toPlainText(), QStringLiteral("Meeting moved to 2 pm"));
    EXPECT_EQ(next->edTitle->text(), QStringLiteral("Meeting"));
    EXPECT_EQ(Lines(next->lbTels), QStringList{U("수신자  :01023456789")});
    // Taken, it is written work of this window again; its kept copy stays until it is sent
    // or dropped here, and no other window is offered it meanwhile.
    EXPECT_TRUE(next->HasUnsavedWork());
    EXPECT_EQ(smsdraft::Load().size(), 1);
    EXPECT_TRUE(TfrmSmsMain::WaitingDrafts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Answers, SmsWindowClose,
                         ::testing::Values(OwnCloseCase{"kept for later", SaveAnswer::Save, true, true},
                                           OwnCloseCase{"dropped", SaveAnswer::Drop, true, false},
                                           OwnCloseCase{"window kept open", SaveAnswer::Keep, false, false}),
                         NameFromWhat());

// Recipients put there by an opener, with nothing written, are no work to keep.
TEST_F(SmsWindowTest, RecipientsAloneAskNothingAtTheClose)
{
    // Covers the window being opened from elsewhere with a recipient filled in: closing it must
    // neither ask nor leave a draft file.
    TfrmSmsMain *w = Open();
    w->AddRecipient(U("김철수"), QStringLiteral("010-1111-2222"), true);
    EXPECT_FALSE(w->HasUnsavedWork());
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(smsdraft::DraftFile()));
}

// A message kept by one login is offered to that login only; the others' stay kept.
TEST_F(SmsWindowTest, AKeptMessageIsOfferedOnlyToTheLoginThatWroteIt)
{
    // Written in capitals on purpose, as the kept message says "admin": the login is compared
    // without regard to case.
    dm->UserSettings.user_id = QStringLiteral("ADMIN");
    for (const char *user : {"kim", "admin"}) {
        SmsDraft d;
        d.id = QString::fromLatin1(user);
        d.user = QString::fromLatin1(user);
        d.text = QStringLiteral("written by ") + d.user;
        d.recipients = {{U("박영희"), QStringLiteral("01098765432")}};
        ASSERT_TRUE(smsdraft::Put(d));
    }
    answer = true;
    TfrmSmsMain *w = Open();
    ASSERT_TRUE(WaitFor([&] { return !questions.isEmpty(); }));
    // Leaves time for a second, wrong offer to show up before the questions are counted.
    QTest::qWait(100);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(w->mmData->toPlainText(), QStringLiteral("written by admin"));
    EXPECT_EQ(Lines(w->lbTels), QStringList{U("박영희  :01098765432")});
    // The other login's stays; the one taken stays too, held by this window.
    const QList<SmsDraft> left = smsdraft::Load();
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].user, QStringLiteral("kim"));
    EXPECT_TRUE(TfrmSmsMain::WaitingDrafts().isEmpty());
}

// A draft file that cannot be read is moved aside, never written over, and a new message is
// still kept.
TEST_F(SmsWindowTest, AnUnreadableDraftFileIsMovedAsideNotLost)
{
    // JSON that ends in the middle of a string, as after an interrupted write.
    folder->WriteFile(QStringLiteral("system/smsdraft.json"), "{\"drafts\": [ {\"text\": \"half");
    TfrmSmsMain *w = Open();
    QTest::qWait(100);
    EXPECT_TRUE(questions.isEmpty());
    w->mmData->setPlainText(QStringLiteral("Quarterly report attached"));
    // Saving is what has to deal with the old file: afterwards one valid draft is stored, and the
    // damaged bytes lie unchanged under a new name.
    ASSERT_TRUE(w->SaveUnsavedWork());
    ASSERT_EQ(smsdraft::Load().size(), 1);
    const QStringList aside = QDir(folder->File(QStringLiteral("system")))
                                  .entryList({QStringLiteral("smsdraft.json.broken-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile old(folder->File(QStringLiteral("system/") + aside[0]));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("{\"drafts\": [ {\"text\": \"half"));
    // The user is told, with the name it now has.
    ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
    EXPECT_TRUE(messages[0].contains(aside[0])) << messages[0].toStdString();
}

// A link put where the drafts are kept is neither read nor written through: the message is not
// kept there (the window stays, with its text, and says why), and the link's target keeps its
// content and its mode.
TEST_F(SmsWindowTest, ALinkInTheDraftFilesPlaceIsRefused)
{
    folder->WriteFile(QStringLiteral("elsewhere/target.txt"), "someone else's file\n");
    const QString target = folder->File(QStringLiteral("elsewhere/target.txt"));
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ReadOther;
    // The mode is set explicitly, so that the comparison at the end does not depend on the umask
    // of the machine.
    ASSERT_TRUE(QFile::setPermissions(target, mode));
    QDir().mkpath(folder->File(QStringLiteral("system")));
    ASSERT_TRUE(QFile::link(target, smsdraft::DraftFile()));
    QStringList asked;
    SetSaveAnswerer([&asked](const QString &text) {
        asked << text;
        return SaveAnswer::Save;
    });
    TfrmSmsMain *w = Open();
    // The link is reported when the window opens and looks for kept messages, before anything is
    // written.
    ASSERT_TRUE(WaitFor([&] { return !messages.isEmpty(); })) << "the link was not told";
    EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(smsdraft::DraftFile()))) << messages[0].toStdString();
    messages.clear();
    w->mmData->setPlainText(QStringLiteral("Quarterly report attached"));
    // Asked at the close and answered "keep": refused, the window stays with the text.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->mmData->toPlainText(), QStringLiteral("Quarterly report attached"));
    ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
    // And unasked, as a quit signal saves.
    EXPECT_FALSE(w->SaveUnsavedWork());
    SetSaveAnswerer({});
    EXPECT_TRUE(QFileInfo(smsdraft::DraftFile()).isSymLink());
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArray("someone else's file\n"));
    // Qt's permissions() also sets the bits for the current user, which are not part of the file's
    // mode, so they are masked out before the comparison.
    const QFileDevice::Permissions bits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(target).permissions() & bits, mode);
    EXPECT_TRUE(smsdraft::Load().isEmpty());
}

// The offer of a kept message in the real question box: Esc is "not now" (the message stays
// kept and is offered by the next window), and every button the texts name in brackets is a
// button of the box as it reads.
TEST_F(SmsWindowTest, EscOnTheOfferKeepsTheMessageAndTheTextsNameTheButtonsAsTheyRead)
{
    // The expected labels are the translated ones; without the Korean texts the standard buttons
    // would read differently from what the messages name.
    if (!platform::InstallQtKoreanTranslations(*qApp))
        GTEST_SKIP() << "qt6-translations-l10n is not installed";
    SmsDraft d;
    d.id = QStringLiteral("kept-1");
    d.user = dm->UserSettings.user_id;
    d.text = QStringLiteral("Meeting moved to 2 pm");
    d.recipients = {{U("박영희"), QStringLiteral("01098765432")}};
    ASSERT_TRUE(smsdraft::Put(d));
    // The boxes as the user meets them.
    SetQuestionAnswerer({});
    SetSaveAnswerer({});
    struct Seen
    {
        QString text;
        QStringList buttons;
    };
    QList<Seen> seen;
    QTimer user;
    // The boxes are modal and block the test, so a timer notes the text and buttons of each and
    // then presses Esc. Mnemonics are taken out first, so that a label like "예(&Y)" is compared as
    // "예".
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        Seen s{box->text(), {}};
        for (QAbstractButton *b : box->buttons())
            s.buttons << b->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(u'&');
        seen << s;
        QTest::keyClick(box, Qt::Key_Escape);
    });
    user.start(20);
    TfrmSmsMain *w = Open();
    ASSERT_TRUE(WaitFor([&] { return !seen.isEmpty(); })) << "nothing offered";
    QTest::qWait(100);
    EXPECT_TRUE(w->mmData->toPlainText().isEmpty());
    ASSERT_EQ(smsdraft::Load().size(), 1) << "Esc threw the kept message away";
    // The close question of written work, answered by Esc too: the window stays.
    w->mmData->setPlainText(QStringLiteral("Another message"));
    EXPECT_FALSE(w->close());
    user.stop();
    // One box for the offer and one for the close question, both left by Esc.
    ASSERT_EQ(seen.size(), 2);
    static const QRegularExpression kNamed(QStringLiteral("\\[([^\\]]+)\\]"));
    for (const Seen &s : std::as_const(seen)) {
        int named = 0;
        // Goes through each name in square brackets; at least three are required, so a text that
        // names no button at all cannot pass unnoticed.
        for (auto it = kNamed.globalMatch(s.text); it.hasNext(); ++named) {
            const QString name = it.next().captured(1);
            EXPECT_TRUE(s.buttons.contains(name)) << "[" << name.toStdString() << "] is no button of "
                                                   << s.buttons.join(u'|').toStdString();
        }
        EXPECT_GE(named, 3) << s.text.toStdString();
    }
    window.reset();

    // Still kept: the next window offers it again, and taken it fills that window.
    SetQuestionAnswerer([this](const QString &text) {
        questions << text;
        return true;
    });
    TfrmSmsMain *next = Open();
    ASSERT_TRUE(WaitFor([&] { return !questions.isEmpty(); }));
    EXPECT_EQ(next->mmData->toPlainText(), QStringLiteral("Meeting moved to 2 pm"));
}

// A kept message taken back stays kept until it is sent or its window's text is dropped: a
// crash before that loses nothing, and a text wiped and closed takes the copy with it.
TEST_F(SmsWindowTest, ATakenDraftGoesOnlyWhenSentOrDropped)
{
    // Four ways to leave a window that has taken back a message. Only the first has no close at
    // all: the window is simply destroyed, as in a crash, so the copy must still be there.
    const struct
    {
        const char *what;
        std::function<void(TfrmSmsMain *)> leave;
        bool keptAfter;
    } ways[] = {
        {"the program dies", [](TfrmSmsMain *) {}, true},
        {"dropped at the close", [](TfrmSmsMain *w) {
             SetSaveAnswerer([](const QString &) { return SaveAnswer::Drop; });
             EXPECT_TRUE(w->close());
             SetSaveAnswerer({});
         }, false},
        {"text wiped, then closed", [](TfrmSmsMain *w) {
             w->mmData->clear();
             w->edTitle->clear();
             EXPECT_TRUE(w->close());
         }, false},
        {"kept again at the close", [](TfrmSmsMain *w) {
             SetSaveAnswerer([](const QString &) { return SaveAnswer::Save; });
             w->mmData->appendPlainText(QStringLiteral(" and 3 pm"));
             EXPECT_TRUE(w->close());
             SetSaveAnswerer({});
         }, true},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        // The ways run one after another in the same folder, so each starts with exactly one kept
        // message.
        QFile::remove(smsdraft::DraftFile());
        SmsDraft d;
        d.id = QStringLiteral("kept-2");
        d.user = dm->UserSettings.user_id;
        d.text = QStringLiteral("Meeting moved to 2 pm");
        d.recipients = {{U("박영희"), QStringLiteral("01098765432")}};
        ASSERT_TRUE(smsdraft::Put(d));
        answer = true;
        questions.clear();
        TfrmSmsMain *w = Open();
        ASSERT_TRUE(WaitFor([&] { return !questions.isEmpty(); }));
        ASSERT_EQ(w->mmData->toPlainText(), QStringLiteral("Meeting moved to 2 pm"));
        // Taking the message back must not remove its copy yet.
        EXPECT_EQ(smsdraft::Load().size(), 1);
        way.leave(w);
        window.reset();
        const QList<SmsDraft> left = smsdraft::Load();
        ASSERT_EQ(left.size(), way.keptAfter ? 1 : 0);
        if (way.keptAfter) {
            // Compared by its beginning, because the last way adds to the text before it is kept
            // again.
            EXPECT_TRUE(left[0].text.startsWith(QStringLiteral("Meeting moved to 2 pm")));
        }
    }
}

// Kept at an end that did not come (another window kept its work), then sent whole: the kept
// copy goes with the send, and the close asks nothing; a change after it is work again.
TEST_F(SmsSendTest, AMessageSentWholeIsNeitherKeptNorAskedFor)
{
    QStringList asked;
    SetSaveAnswerer([&asked](const QString &text) {
        asked << text;
        return SaveAnswer::Save;
    });
    TfrmSmsMain *w = Open();
    w->mmData->setPlainText(U("내일 오전 회의는 10시입니다"));
    w->AddRecipient(U("김철수"), QStringLiteral("010-1111-2222"), false);
    // Stores the message while the window stays open; the single question counted at the end is
    // asked here.
    ASSERT_EQ(w->SettleUnsavedWork(), TUnsavedWork::Settled::Done);
    ASSERT_EQ(smsdraft::Load().size(), 1);
    EXPECT_FALSE(w->HasUnsavedWork());
    // An edit after the save makes it unsaved work again, although the kept copy still exists.
    w->mmData->appendPlainText(U("참석 부탁드립니다"));
    EXPECT_TRUE(w->HasUnsavedWork());
    w->sbSendClick();
    EXPECT_EQ(summary, (std::array<int, 3>{1, 1, 0}));
    EXPECT_TRUE(smsdraft::Load().isEmpty());
    EXPECT_FALSE(w->HasUnsavedWork());
    EXPECT_TRUE(w->close());
    // Still one: neither the send nor the close has added a question.
    EXPECT_EQ(asked.size(), 1);
    SetSaveAnswerer({});
}

} // namespace
