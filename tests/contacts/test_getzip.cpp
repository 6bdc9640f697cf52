// The postal address lookup against a local HTTP server that serves answers written by hand.
#include "contacts/Ungetzip.h"

#include "contacts/Unlistdata.h"
#include "core/text/Uncodec.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unpostallookup.h"
#include "core/users/Unconfig.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Korean literals pass through here because the source holds them as UTF-8 bytes, and
// QString::fromUtf8 decodes them whatever the locale of the machine is.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The key is already percent-encoded (%2F, %3D). The request test compares the raw request line
// with this exact text, so encoding it a second time, %2F into %252F, would fail there. The
// settings test also expects it as the default key.
const char kKey[] = "Zt4Kq8Wm1Rx7Lp3Vn9Hc2Jd6Fs0Bg5Ye8Ua1Mk4Qo7Xi3Nw9Pr2Tl6Cv0Ds5Hf8Gj1Ab4Ez7Iy3Ou9Kn2Rb6Wc%2FLm0Tuv%3D";
const char kPath[] = "/postal/retrieveNewAdressAreaCdSearchAllService/retrieveNewAdressAreaCdSearchAllService/"
                     "getNewAddressListAreaCdSearchAll";

// Three results as the service lists them: a header and a total that are not results, an
// address without '(' and one with both "마을" and "아파트".
QString ThreeItems(const QString &encoding)
{
    // The encoding name goes into the declaration only; the caller must turn the text into
    // matching bytes with toUtf8() or ToCp949(). The declaration has to stay alone on the first
    // line, because one test drops it by cutting at the first line break.
    return U("<?xml version=\"1.0\" encoding=\"") + encoding + U("\" standalone=\"yes\"?>\n"
             "<NewAddressListResponse>\n"
             " <cmmMsgHeader><requestMsgId></requestMsgId><successYN>Y</successYN><returnCode>00</returnCode>"
             "<totalCount>3</totalCount><countPerPage>50</countPerPage><totalPage>1</totalPage>"
             "<currentPage>1</currentPage></cmmMsgHeader>\n"
             " <newAddressListAreaCdSearchAll><zipNo>03172</zipNo>"
             "<lnmAdres>서울특별시 종로구 세종대로 209 (세종로)</lnmAdres>"
             "<rnAdres>서울특별시 종로구 세종로 77-6 정부서울청사</rnAdres></newAddressListAreaCdSearchAll>\n"
             " <newAddressListAreaCdSearchAll><zipNo>06236</zipNo>"
             "<lnmAdres>서울특별시 강남구 테헤란로 1 (역삼동, 새마을아파트)</lnmAdres>"
             "<rnAdres>서울특별시 강남구 역삼동 1</rnAdres><extra>x</extra></newAddressListAreaCdSearchAll>\n"
             " <newAddressListAreaCdSearchAll><zipNo>30103</zipNo>"
             "<lnmAdres>세종특별자치시 한누리대로 2130</lnmAdres>"
             "<rnAdres>세종특별자치시 보람동 1</rnAdres></newAddressListAreaCdSearchAll>\n"
             "</NewAddressListResponse>\n");
}

const QList<ZipRow> &ThreeRows()
{
    // What ThreeItems must be read into, in the same order: lnmAdres becomes the second field and
    // rnAdres the third. The last three fields come from the building word: "새마을아파트" gives the
    // whole word, "새마을" and "아파트". The other two addresses hold no such word, so theirs stay
    // empty.
    static const QList<ZipRow> rows = {
        {U("03172"), U("서울특별시 종로구 세종대로 209 (세종로)"), U("서울특별시 종로구 세종로 77-6 정부서울청사"), {}, {}, {}},
        {U("06236"), U("서울특별시 강남구 테헤란로 1 (역삼동, 새마을아파트)"), U("서울특별시 강남구 역삼동 1"),
         U("새마을아파트"), U("새마을"), U("아파트")},
        {U("30103"), U("세종특별자치시 한누리대로 2130"), U("세종특별자치시 보람동 1"), {}, {}, {}},
    };
    return rows;
}

// Well-formed XML without a single result element, so it reads as zero rows and brings up no
// message. Tests that look only at the request use it as a cheap answer.
const QByteArray kErrorAnswer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NewAddressListResponse><cmmMsgHeader>"
    "<successYN>N</successYN><returnCode>30</returnCode><errMsg>SERVICE KEY IS NOT REGISTERED</errMsg>"
    "</cmmMsgHeader></NewAddressListResponse>";

// One HTTP server on the loopback: each connection gets one answer (or none when silent),
// and every request line is kept.
class StubServer : public QObject
{
public:
    StubServer()
    {
        // Port 0 lets the system pick a free port, so runs side by side do not collide. Service()
        // reads the number back, which is why listening must come first.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the loop
            // takes them until none is left.
            while (QTcpSocket *s = server.nextPendingConnection()) {
                // A request can arrive in several pieces, so each connection collects its own
                // bytes. The lambda shares ownership of the buffer, which keeps it alive after
                // this loop has moved on.
                auto buffer = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    // The blank line ends the headers. Until it is there nothing is recorded or
                    // answered; a GET has no body to wait for after it.
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    // Recorded before the check of silent, so a request that gets no answer is
                    // still counted.
                    requests << QString::fromLatin1(buffer->left(buffer->indexOf("\r\n")));
                    headers << QString::fromLatin1(buffer->left(end));
                    // The socket stays open without a byte sent, so the client sees neither an
                    // answer nor a closed connection and has to run into its own timeout.
                    if (silent)
                        return;
                    // Status and body are read at this moment, not when the client connected, so a
                    // test can change them between two searches. Content-Length counts the encoded
                    // bytes, which for Korean text are more than the characters.
                    s->write("HTTP/1.1 " + status + "\r\nContent-Type: text/xml\r\nConnection: close\r\n"
                             "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // disconnectFromHost sends what is still waiting to be written before it
                    // closes; abort() here could lose the answer.
                    s->disconnectFromHost();
                });
            }
        });
    }
    ZipServiceSettings Service() const
    {
        return {QStringLiteral("http"), QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), QString::fromLatin1(kKey)};
    }

    QTcpServer server;
    QByteArray status = "200 OK";
    QByteArray body;
    bool silent = false;
    QStringList requests;
    QStringList headers;
};

// Each test gets its own server and dialog. Messages the dialog would show land in the messages
// list instead, so no box blocks the run and the texts can be checked.
class GetZipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMessageSink([this](const QString &text) { messages << text; });
        dialog = std::make_unique<TfrmGetZip>();
        // Must be set before the first search; from then on the dialog asks the stub instead of
        // the configured host.
        dialog->service = stub.Service();
    }
    void TearDown() override
    {
        // The dialog goes first, while the sink it may still write to exists. The sink captures
        // this fixture, so it must be taken out before the fixture is destroyed.
        dialog.reset();
        SetMessageSink({});
    }
    // Runs one action that sends a request and waits for its answer.
    bool Wait(const std::function<void()> &action, int ms = 5000)
    {
        // QSignalSpy::wait counts only signals that arrive after it has started. The action must
        // therefore end its search through the event loop; if it sends nothing, or finishes within
        // the call, this returns false after ms.
        QSignalSpy done(dialog.get(), &TfrmGetZip::searchDone);
        action();
        return done.wait(ms);
    }
    QString LastQuery() const
    {
        // With no request yet the index is -1 and value() gives an empty string instead of
        // failing. Of "GET /path?query HTTP/1.1" the middle part is returned, path included.
        const QString line = stub.requests.value(stub.requests.size() - 1);
        return line.section(QLatin1Char(' '), 1, 1);
    }

    TempProgramFolder folder;
    StubServer stub;
    std::unique_ptr<TfrmGetZip> dialog;
    QStringList messages;
};

TEST_F(GetZipTest, RequestCarriesPathKeyWordCountAndPage)
{
    stub.body = kErrorAnswer;
    // A change of the count starts a search by itself. With the signals blocked, the request of
    // the button is the first one the stub records.
    dialog->cbResult_max->blockSignals(true);
    dialog->cbResult_max->setCurrentText(QStringLiteral("30"));
    dialog->cbResult_max->blockSignals(false);
    dialog->edDongseek_ro->setText(U("세종대로 209"));
    ASSERT_TRUE(Wait([&] { dialog->sbSeek_roClick(); }));
    // The word is expected without its space: "세종대로 209" goes out as the percent-encoded UTF-8 of
    // "세종대로209".
    const QString expected = QString::fromLatin1(kPath) + QStringLiteral("?ServiceKey=") + QString::fromLatin1(kKey)
                             + QStringLiteral("&srchwrd=")
                             + QString::fromLatin1(QUrl::toPercentEncoding(U("세종대로209")))
                             + QStringLiteral("&countPerPage=30&currentPage=1");
    // The whole line is compared, so the order of the parameters and the encoding of the key count
    // too.
    EXPECT_EQ(stub.requests.value(0), QStringLiteral("GET ") + expected + QStringLiteral(" HTTP/1.1"));
    EXPECT_TRUE(stub.headers.value(0).contains(QStringLiteral("Content-Type: application/json"), Qt::CaseInsensitive));
    EXPECT_EQ(dialog->labPage->text(), QStringLiteral("1"));
}

TEST_F(GetZipTest, AnswersInBothEncodingsGiveTheRows)
{
    // The third case drops the first line, and with it the declaration; the reader then has to
    // take the bytes as UTF-8 without being told.
    const struct
    {
        const char *name;
        QByteArray body;
    } cases[] = {
        {"utf-8", ThreeItems(QStringLiteral("UTF-8")).toUtf8()},
        {"euc-kr", ToCp949(ThreeItems(QStringLiteral("EUC-KR")))},
        {"utf-8 without declaration", ThreeItems(QStringLiteral("UTF-8")).section(QLatin1Char('\n'), 1).toUtf8()},
    };
    // All cases run on one dialog, so each answer must replace the rows of the one before. If rows
    // were added instead, the second case would show six.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        stub.body = c.body;
        dialog->edDongseek_ro->setText(U("세종"));
        ASSERT_TRUE(Wait([&] { dialog->sbSeek_roClick(); }));
        EXPECT_EQ(dialog->Rows(), ThreeRows());
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(dialog->rdgZip_ro->model()->rowCount(), 3);
        EXPECT_EQ(dialog->rdgZip_ro->model()->index(1, 1).data().toString(), ThreeRows()[1].newaddress);
        EXPECT_TRUE(dialog->sbSeek_ro->isEnabled());
    }
}

// What a box of the lookup may show: Korean words that name the service by its host, never
// its key or the request, in lines short enough that the box shows them whole.
void ExpectPlainKoreanMessage(const QString &message, const QString &host)
{
    EXPECT_FALSE(message.contains(QString::fromLatin1(kKey))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("ServiceKey"), Qt::CaseInsensitive)) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("srchwrd"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("http:"), Qt::CaseInsensitive)) << message.toStdString();
    // No English words of the transfer ("Error transferring", "server replied", "Connection
    // refused"); the status code may stand after "HTTP".
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
    // remove() changes the string in place, hence the copy. "HTTP 404" leaves no letters and
    // passes, while "refused" is a run of seven and fails. The stub's host is digits and dots, so
    // it does not trip the pattern.
    EXPECT_FALSE(QString(message).remove(QStringLiteral("HTTP")).contains(english)) << message.toStdString();
    EXPECT_TRUE(message.contains(host)) << message.toStdString();
    for (const QString &line : message.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 50) << "a line the box would cut: " << line.toStdString();
}

TEST_F(GetZipTest, FailuresLeaveAnEmptyTableAndSayWhy)
{
    // The cases fall into three kinds. A well-formed answer without results stays silent, a
    // document that cannot be parsed says it is unreadable, and a failed transfer gets a message
    // by its cause: key, HTTP status or connection.
    const struct
    {
        const char *name;
        QByteArray status;
        QByteArray body;
        const char *message; // empty: no message
        bool refused = false; // the service's port is closed
    } cases[] = {
        {"error answer of the service", "200 OK", kErrorAnswer, ""},
        {"page past the last", "200 OK", "<?xml version=\"1.0\"?><NewAddressListResponse/>", ""},
        {"malformed document", "200 OK", ThreeItems(QStringLiteral("UTF-8")).toUtf8().left(600), "응답을 읽을 수 없습니다"},
        {"mismatched tags", "200 OK", "<a><newAddressListAreaCdSearchAll><zipNo>1</b></a>", "응답을 읽을 수 없습니다"},
        {"server error", "500 Internal Server Error", "oops", "연결하지 못했습니다"},
        {"key refused", "403 Forbidden", "SERVICE_KEY_IS_NOT_REGISTERED_ERROR", "서비스 키"},
        {"page not found", "404 Not Found", "", "HTTP 404"},
        {"port closed", "200 OK", "", "연결하지 못했습니다", true},
    };
    // Listening and closing again gives a port number on which nothing answers, so a connection to
    // it is refused at once instead of running into the timeout.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A good answer first, so that the failure must clear it.
        dialog->service = stub.Service();
        // The case before may have left a status such as 500 in the stub, which would spoil the
        // good answer that has to come first.
        stub.status = "200 OK";
        stub.body = ThreeItems(QStringLiteral("UTF-8")).toUtf8();
        dialog->edDongseek_ro->setText(U("세종"));
        ASSERT_TRUE(Wait([&] { dialog->sbSeek_roClick(); }));
        ASSERT_EQ(dialog->Rows().size(), 3);
        messages.clear();
        stub.status = c.status;
        stub.body = c.body;
        // The host is swapped only after the good search, and the top of the loop sets it back for
        // the next case.
        if (c.refused)
            dialog->service.host = QStringLiteral("127.0.0.1:%1").arg(closedPort);
        ASSERT_TRUE(Wait([&] { dialog->sbSeek_roClick(); }));
        EXPECT_TRUE(dialog->Rows().isEmpty());
        EXPECT_EQ(dialog->rdgZip_ro->model()->rowCount(), 0);
        if (*c.message) {
            // Exactly one message: a failure must not be reported once by the transfer and again
            // by the reader of the empty body.
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(U(c.message))) << messages[0].toStdString();
            ExpectPlainKoreanMessage(messages[0], dialog->service.host);
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
        EXPECT_TRUE(dialog->sbSeek_ro->isEnabled());
    }
}

TEST_F(GetZipTest, SilentServerTimesOutWithoutFreezing)
{
    stub.silent = true;
    // Short enough to keep the test quick; the wait of 5000 ms below leaves ample room for it to
    // run out.
    dialog->timeoutMs = 300;
    dialog->edDongseek_ro->setText(U("세종"));
    QElapsedTimer clock;
    clock.start();
    // The Wait helper does not fit here, because the busy state has to be looked at between the
    // start of the search and its end.
    QSignalSpy done(dialog.get(), &TfrmGetZip::searchDone);
    dialog->sbSeek_roClick();
    // The call returns at once; the dialog is busy until the answer or the timeout.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(dialog->Busy());
    EXPECT_FALSE(dialog->sbSeek_ro->isEnabled());
    ASSERT_TRUE(done.wait(5000));
    EXPECT_FALSE(dialog->Busy());
    EXPECT_TRUE(dialog->sbSeek_ro->isEnabled());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(U("응답하지 않습니다")));
    ExpectPlainKoreanMessage(messages[0], dialog->service.host);
    EXPECT_TRUE(dialog->Rows().isEmpty());
}

TEST_F(GetZipTest, PagingAndEmptyWord)
{
    stub.body = kErrorAnswer;
    // An empty box: the search button sends nothing, the first-page button sends the empty word.
    dialog->edDongseek_ro->clear();
    dialog->sbSeek_roClick();
    // Runs the event loop for a moment, so that a request sent by mistake would reach the stub
    // before the list is checked.
    QTest::qWait(50);
    EXPECT_TRUE(stub.requests.isEmpty());
    ASSERT_TRUE(Wait([&] { dialog->sbStartClick(); }));
    EXPECT_TRUE(LastQuery().contains(QStringLiteral("&srchwrd=&countPerPage=50&currentPage=1")));

    dialog->edDongseek_ro->setText(U("세종"));
    // Paging goes on although the answers hold no rows: page 1 came from the first-page button,
    // and the next button makes it 2 and then 3.
    ASSERT_TRUE(Wait([&] { dialog->sbNextClick(); }));
    EXPECT_TRUE(LastQuery().endsWith(QStringLiteral("&currentPage=2")));
    ASSERT_TRUE(Wait([&] { dialog->sbNextClick(); }));
    EXPECT_TRUE(LastQuery().endsWith(QStringLiteral("&currentPage=3")));
    EXPECT_EQ(dialog->labPage->text(), QStringLiteral("3"));
    // A change of the result count starts again at the first page.
    ASSERT_TRUE(Wait([&] { dialog->cbResult_max->setCurrentText(QStringLiteral("10")); }));
    EXPECT_TRUE(LastQuery().endsWith(QStringLiteral("&countPerPage=10&currentPage=1")));
    EXPECT_EQ(dialog->choice.page, 1);
}

TEST_F(GetZipTest, CharactersOutsideCp949BecomeQuestionMarksAndTheUserIsTold)
{
    QString doc = ThreeItems(QStringLiteral("UTF-8"));
    doc.replace(U("세종로 77-6"), U("세종로 77-6 ") + QString::fromUcs4(U"\U00020000") + U("☃"));
    stub.body = doc.toUtf8();
    dialog->edDongseek_ro->setText(U("세종"));
    ASSERT_TRUE(Wait([&] { dialog->sbSeek_roClick(); }));
    ASSERT_EQ(dialog->Rows().size(), 3);
    EXPECT_EQ(dialog->Rows()[0].oldaddress, U("서울특별시 종로구 세종로 77-6 ?? 정부서울청사"));
    // The notice stands in the status label, since the rows are still usable and the search did
    // not fail.
    EXPECT_TRUE(dialog->labStatus->text().contains(QStringLiteral("'?'")));
}

TEST_F(GetZipTest, TypingInTheGridChoosesTheRow)
{
    stub.body = ThreeItems(QStringLiteral("UTF-8")).toUtf8();
    // Has to be set before show(), which copies the word into the search box and sends it.
    dialog->choice.searchWord = U("테헤란로");
    QSignalSpy done(dialog.get(), &TfrmGetZip::searchDone);
    dialog->show(); // the preset word is searched on show
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(dialog->edDongseek_ro->text(), U("테헤란로"));
    // The second result is made current, so that a choice that always took the first row would be
    // noticed.
    dialog->rdgZip_ro->setCurrentIndex(dialog->rdgZip_ro->model()->index(1, 0));
    // A plain letter typed in the table acts as the choice: it accepts the dialog with the current
    // row.
    QTest::keyClick(dialog->rdgZip_ro, Qt::Key_A);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->choice.chosen);
    EXPECT_EQ(dialog->choice.zipcode, U("06236"));
    // The cut falls right before '(', so the line keeps its trailing space and the remainder
    // begins with the parenthesis.
    EXPECT_EQ(dialog->choice.line, U("서울특별시 강남구 테헤란로 1 "));
    EXPECT_EQ(dialog->choice.remainder, U("(역삼동, 새마을아파트)"));
    EXPECT_EQ(dialog->choice.li, U("새마을아파트"));
    EXPECT_EQ(dialog->choice.gubun, U("아파트"));
}

TEST(GetZipChoice, LineAndRemainderSplitAndCut)
{
    // A Hangul syllable takes two bytes in CP949. At a width of 121 the line holds 60 syllables,
    // 120 bytes; a 61st would need 122, so the odd byte stays unused. The remainder is taken from
    // the '(' of the full address and survives the cut.
    const QString longLine = QString(70, QChar(0xAC00)) + U(" (가)"); // 140 bytes before '('
    const struct
    {
        const char *name;
        QString address;
        int lineWidth;
        QString line;
        QString remainder;
    } cases[] = {
        {"with a parenthesis", U("서울특별시 종로구 세종대로 209 (세종로)"), 159, U("서울특별시 종로구 세종대로 209 "), U("(세종로)")},
        {"without", U("세종특별자치시 한누리대로 2130"), 159, U("세종특별자치시 한누리대로 2130"), QString()},
        {"cut to the column on a whole syllable", longLine, 121, QString(60, QChar(0xAC00)), U("(가)")},
        {"empty", QString(), 120, QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ZipChoice choice;
        choice.lineWidth = c.lineWidth;
        ZipRow row{U("12345"), c.address, {}, {}, {}, {}};
        FillZipChoice(choice, row);
        EXPECT_EQ(choice.line, c.line);
        EXPECT_EQ(choice.remainder, c.remainder);
        EXPECT_EQ(choice.zipcode, U("12345"));
    }
}

TEST(GetZipBuildingWord, FirstKindWordOfTheTableWins)
{
    // In "새마을아파트" the word "마을" stands earlier in the text, yet "아파트" is expected: the order of
    // the table decides, not the position. The name starts after the last space or comma, so
    // "(삼평동,판교빌딩)" gives "판교빌딩", and the closing parenthesis is left out.
    const struct
    {
        QString address;
        QString li;
        QString gubun;
    } cases[] = {
        {U("서울특별시 강남구 테헤란로 1 (역삼동, 한빛아파트)"), U("한빛아파트"), U("아파트")},
        {U("서울특별시 강남구 테헤란로 1 (역삼동, 새마을아파트)"), U("새마을아파트"), U("아파트")},
        {U("경기도 성남시 분당구 판교로 1 (삼평동,판교빌딩)"), U("판교빌딩"), U("빌딩")},
        {U("오피스텔"), U("오피스텔"), U("오피스텔")},
        {U("서울특별시 중구 세종대로 110"), QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        ZipRow row;
        row.newaddress = c.address;
        SplitBuildingWord(row);
        EXPECT_EQ(row.li, c.li);
        EXPECT_EQ(row.gubun, c.gubun);
    }
}

TEST(GetZipSettings, ServiceComesFromTheSettingsFile)
{
    // The folder holds no settings file yet, so the first two checks see the built-in values.
    TempProgramFolder folder;
    EXPECT_EQ(LoadZipServiceSettings().key, QString::fromLatin1(kKey));
    EXPECT_EQ(LoadZipServiceSettings().scheme, QStringLiteral("http"));
    folder.WriteFile(QStringLiteral("system/Tarnwick.ini"),
                     "[POSTAL_SERVICE]\r\nzipcode_service_scheme=https\r\nzipcode_service_host=zip.example.test\r\n"
                     "zipcode_service_key=abc%2Fdef&countPerPage=1\r\n");
    // Loaded again after the file was written; the values returned above must not have been kept
    // from the earlier calls.
    const ZipServiceSettings s = LoadZipServiceSettings();
    EXPECT_EQ(s.scheme, QStringLiteral("https"));
    EXPECT_EQ(s.host, QStringLiteral("zip.example.test"));
    // A key cannot add parameters of its own to the request.
    const QUrl url = ZipRequestUrl(s, U("a b"), QStringLiteral("50"), 2);
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://zip.example.test") + QString::fromLatin1(kPath)
                  + QStringLiteral("?ServiceKey=abc%2FdefcountPerPage=1&srchwrd=ab&countPerPage=50&currentPage=2"));
}

// The reader of the service's bytes never fails on what arrives: a seeded loop of mutated
// answers, each read to an end (rows or an error).
TEST(GetZipFuzz, MutatedAnswersAreReadSafely)
{
    const QByteArray seeds[] = {ThreeItems(QStringLiteral("UTF-8")).toUtf8(),
                                ToCp949(ThreeItems(QStringLiteral("EUC-KR"))), kErrorAnswer};
    // The fixed seed gives the same edits on each run, so a failing round can be repeated.
    QRandomGenerator random(20261213);
    int read = 0;
    for (int i = 0; i < 1000000; ++i) {
        QByteArray doc = seeds[i % 3];
        const int edits = 1 + int(random.bounded(8));
        // An edit can empty the document, and the loop must stop then: there is no position left
        // to pick, and doc[at] would lie outside the array.
        for (int e = 0; e < edits && !doc.isEmpty(); ++e) {
            const int at = int(random.bounded(doc.size()));
            switch (random.bounded(4)) {
            case 0: doc[at] = char(random.bounded(256)); break;
            case 1: doc.remove(at, int(random.bounded(16))); break;
            // mid() makes a copy first, so a piece of up to 31 bytes can be inserted into the
            // document it came from. This doubles tags and cuts multi-byte characters in ways
            // single-byte changes seldom do.
            case 2: doc.insert(at, doc.mid(int(random.bounded(doc.size())), int(random.bounded(32)))); break;
            default: doc.truncate(at); break;
            }
        }
        const ZipAnswer answer = ParseZipAnswer(doc);
        if (answer.error.isEmpty())
            ++read;
        // Rows are checked even when the answer carries an error. The widths are CP949 bytes, not
        // characters, so overlong text must have been cut by the reader itself.
        for (const ZipRow &row : answer.rows) {
            ASSERT_LE(Cp949Length(row.zipcode), kZipcodeWidth);
            ASSERT_LE(Cp949Length(row.newaddress), kZipAddressWidth);
            ASSERT_LE(Cp949Length(row.oldaddress), kZipAddressWidth);
        }
    }
    // Guards the loop against proving nothing: at least one changed answer must have been read
    // without an error.
    EXPECT_GT(read, 0);
}

// Adds nothing to the fixture; the separate name lets a test filter pick or leave out the
// screenshot test.
class GetZipScreenTest : public GetZipTest
{
};

TEST_F(GetZipScreenTest, DialogWithResults)
{
    stub.body = ThreeItems(QStringLiteral("UTF-8")).toUtf8();
    dialog->choice.searchWord = U("세종");
    // Showing the dialog is itself the action that searches, because the word was preset.
    ASSERT_TRUE(Wait([&] { dialog->show(); }));
    const QImage image = SaveScreenshot(dialog.get(), QStringLiteral("getzip.png"));
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(dialog->windowTitle(), U("우편번호 관리"));
    const QAbstractItemModel *model = dialog->rdgZip_ro->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), U("도로명 주소"));
    EXPECT_EQ(model->index(0, 0).data().toString(), U("03172"));
    EXPECT_EQ(model->index(2, 1).data().toString(), U("세종특별자치시 한누리대로 2130"));
    EXPECT_TRUE(dialog->rdgZip_ro->isColumnHidden(3));
}

} // namespace

// The settings dialog reaches the lookup through the opener the contact book registers; its
// postal button stays disabled while there is none.
TEST_F(GetZipTest, SettingsDialogTakesTheChosenAddressThroughTheContactBook)
{
    // Another test in the same process may have registered an opener, so it is cleared before the
    // button is checked.
    RegisterPostalLookup({});
    UserSettings settings;
    {
        TfrmConfig without(settings);
        EXPECT_FALSE(without.sbAddrhome->isEnabled());
    }
    RegisterContactBook();
    ASSERT_TRUE(PostalLookupAvailable());
    stub.body = ThreeItems(QStringLiteral("UTF-8")).toUtf8();
    int shown = 0;
    // The runner stands in for showing the dialog to a user. It gets a dialog of its own, not the
    // one of the fixture, so the stub has to be set on it again.
    SetZipLookupRunner([&](TfrmGetZip &z) {
        ++shown;
        EXPECT_TRUE(z.choice.searchWord.isEmpty());
        EXPECT_EQ(z.choice.lineWidth, 80);
        z.service = stub.Service();
        QSignalSpy done(&z, &TfrmGetZip::searchDone);
        z.SearchAddresses(U("세종대로"), 1);
        // A failed ASSERT leaves only this lambda, not the test. The choice is then not made, and
        // the checks on the address fields fail as well.
        ASSERT_TRUE(done.wait(5000));
        // No row was selected here, and the first result, 03172, is what the settings dialog is
        // expected to receive.
        z.bcmdChoiceClick();
    });
    // Built after the registration, as a new dialog: the one above was created while there was no
    // opener.
    TfrmConfig config(settings);
    ASSERT_TRUE(config.sbAddrhome->isEnabled());
    config.sbAddrhome->click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(config.edZip->text(), U("03172"));
    EXPECT_EQ(config.edAddr1->text(), U("서울특별시 종로구 세종대로 209 "));

    // Closed without a choice: the address stays as it was.
    SetZipLookupRunner([](TfrmGetZip &z) { z.bcmdCloseClick(); });
    // A value different from the 03172 chosen before, so that a repeated transfer would show.
    config.edZip->setText(U("12345"));
    config.sbAddrhome->click();
    EXPECT_EQ(config.edZip->text(), U("12345"));
    // The runner outlives the test unless it is removed, and a later lookup would then close
    // itself at once.
    SetZipLookupRunner({});
}
