// The message server against a real MariaDB: queue rows of SMS, LMS and MMS column by
// column, the batch that stops at a refused row, the monthly counts and quota, the month's
// result list, and a server that is down or refuses the login.
#include "MessageServerFixture.h"

#include "core/text/Uncodec.h"
#include "core/text/Unsubfunction.h"

#include "core/text/Unnetworktext.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

namespace {

// Builds the batch most tests here hand to RunSmsBatch. The fixed callback and request time let a
// row be compared exactly, and accountId stays unset, so a test that needs it fills it in
// afterwards.
SmsBatch OneBatch(const QString &text, const QList<BatchRecipient> &to, const QString &picture = QString(),
                  qint64 size = 0)
{
    SmsBatch b;
    b.request.text = text;
    // The quotes belong to the data: QueueRowsColumnByColumn expects them unchanged in the subject
    // column.
    b.request.title = U("제목 '1'");
    b.request.callback = QStringLiteral("0212345678");
    b.request.picture = picture;
    b.request.picture_size = size;
    // The kind is derived as in SmsKind, so a caller picks SMS, LMS or MMS just by the text length
    // and by whether a picture path is given.
    b.request.kind = SmsKindOf(text, !picture.isEmpty());
    b.request.recipients = int(to.size());
    b.recipients = to;
    b.request_time = QStringLiteral("2026-01-02 03:04:05");
    return b;
}

// The limit is counted in CP949 bytes, not characters, and a picture overrides it: "hi" is 2 bytes
// and still becomes kMms.
TEST(SmsKind, BytesDecideBetweenSmsAndLms)
{
    struct Case
    {
        QString text;
        bool picture;
        int kind;
    };
    // A Hangul syllable takes two bytes in CP949, so 45 of them make 90, the longest text that is
    // still an SMS. One more ASCII letter gives 91 and turns it into an LMS.
    const QString hangul45 = QString(45, QChar(0xAC00)); // 90 bytes
    const QList<Case> cases = {
        {hangul45, false, kSms},
        {hangul45 + QLatin1Char('a'), false, kLms},
        {QString(90, QLatin1Char('a')), false, kSms},
        {QString(91, QLatin1Char('a')), false, kLms},
        {QStringLiteral("hi"), true, kMms},
        {hangul45 + hangul45, true, kMms},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SmsKindOf(c.text, c.picture), c.kind) << Cp949Length(c.text);
    // The size limit is inclusive: 308223 passes and one more is refused.
    EXPECT_TRUE(PictureSizeAllowed(308223));
    EXPECT_FALSE(PictureSizeAllowed(308224));
    // The first text mixes a syllable from the CP949 extension with symbols that have codes there.
    // The second ends in an emoji outside the Basic Multilingual Plane, for which CP949 has no
    // code.
    EXPECT_TRUE(FitsCp949(U("똠방각하 ♥ ㈜")));
    EXPECT_FALSE(FitsCp949(QString::fromUtf8("웃음 \xF0\x9F\x98\x80")));
}

TEST(MonthlyQuota, CountPlusRecipientsMustNotPassTheMaximum)
{
    MessagingAccount a = TestAccount();
    // The three maximums stand in the order SMS, LMS, MMS, the same order as the counts. A maximum
    // of 0 means none may be sent, not that there is no limit.
    a.monthly_max = {100, 0, 50};
    struct Case
    {
        int kind, recipients;
        std::array<int, 3> counts;
        bool allowed;
    };
    // Reaching the maximum is allowed, passing it is not: 90 + 10 = 100 goes through, 95 + 10 =
    // 105 does not. Kinds 3 and -1 have no place in the three-element arrays and are refused even
    // when nothing has been counted.
    const QList<Case> cases = {
        {kSms, 10, {95, 0, 0}, false}, {kSms, 10, {90, 0, 0}, true}, {kSms, 1, {99, 0, 0}, true},
        {kLms, 1, {0, 0, 0}, false},   {kMms, 50, {0, 0, 0}, true},  {kMms, 1, {0, 0, 50}, false},
        {3, 1, {0, 0, 0}, false},      {-1, 1, {0, 0, 0}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MonthlyQuotaAllows(c.kind, c.recipients, c.counts, a), c.allowed) << c.kind << " " << c.recipients;
}

// Sends one recipient through RunSmsBatch for each case and reads the stored row back, so the text
// has passed through both the insert and the server's character set before it is compared.
TEST_F(MessageServerTest, QueueRowsColumnByColumn)
{
    const QString hangul45 = QString(45, QChar(0xD55C)); // "한" x 45 = 90 bytes
    struct Case
    {
        const char *name;
        QString text;
        QString picture;
        QString msgType, smsType;
    };
    // LMS and MMS share msg_type 3, and only ext_smstype tells them apart: 2 for LMS, 3 for MMS.
    // An SMS has 1 in both columns.
    const QList<Case> cases = {
        {"90 bytes", hangul45, {}, "1", "1"},
        {"91 bytes", hangul45 + QLatin1Char('!'), {}, "3", "2"},
        {"quotes and backslashes", U("it's \\n 'ok' \\\\ \"끝\""), {}, "1", "1"},
        {"picture", U("사진"), QStringLiteral("/pics/a.jpg"), "3", "3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one table, and the check for exactly one row holds only if the previous
        // case's row is gone.
        Run(QStringLiteral("DELETE FROM msg_queue"));
        SmsBatch batch = OneBatch(c.text, {{U("홍길동"), QStringLiteral("01012345678")}}, c.picture, 12345);
        batch.accountId = QStringLiteral("tester");
        SmsBatchHooks hooks;
        // Stands in for the FTP upload, so this test needs no FTP server. The name it returns is
        // what must turn up at the end of fileloc1.
        hooks.upload = [](const QString &) { return TextResult::Success(QStringLiteral("tester_260102_030405_001.jpg")); };
        const SmsBatchResult r = RunSmsBatch(db, account, batch, hooks);
        EXPECT_EQ(r.sent, 1);
        const QList<QVariantMap> rows = Rows(QStringLiteral("msg_queue"));
        // Has to be an ASSERT, because rows[0] below would be out of range on an empty list.
        ASSERT_EQ(rows.size(), 1);
        const QVariantMap &row = rows[0];
        EXPECT_EQ(row["msg_type"].toString(), c.msgType);
        EXPECT_EQ(row["ext_smstype"].toString(), c.smsType);
        EXPECT_EQ(row["dstaddr"].toString(), QStringLiteral("01012345678"));
        EXPECT_EQ(row["callback"].toString(), QStringLiteral("0212345678"));
        EXPECT_EQ(row["stat"].toString(), QStringLiteral("0"));
        EXPECT_EQ(row["ext_smsname"].toString(), U("홍길동"));
        // The two columns serve different readers: CountMonthlySms selects by ext_smsid, while
        // OpenResultQuery selects by ext_smspwd.
        EXPECT_EQ(row["ext_smsid"].toString(), QStringLiteral("sid1"));
        EXPECT_EQ(row["ext_smspwd"].toString(), QStringLiteral("ACC-1"));
        EXPECT_EQ(row["ext_swkey"].toString(), QStringLiteral("SWKEY"));
        EXPECT_EQ(row["subject"].toString(), U("제목 '1'"));
        // For the quotes and backslashes case this shows that the text arrives as plain data, with
        // nothing escaped twice and nothing swallowed.
        EXPECT_EQ(row["text"].toString(), c.text);
        EXPECT_EQ(row["request_time"].toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                  QStringLiteral("2026-01-02 03:04:05"));
        if (c.picture.isEmpty()) {
            // Without a picture the file columns must be NULL, not 0 or an empty string.
            EXPECT_TRUE(row["filecnt"].isNull());
            EXPECT_TRUE(row["fileloc1"].isNull());
        } else {
            EXPECT_EQ(row["filecnt"].toInt(), 1);
            // The path joins a fixed Windows folder with the name the upload hook returned, and
            // the local path /pics/a.jpg does not appear in it. The size is the picture_size given
            // in the request.
            EXPECT_EQ(row["fileloc1"].toString(), QStringLiteral("C:\\KestrelonMessage\\_image_\\tester_260102_030405_001.jpg"));
            EXPECT_EQ(row["filesize1"].toInt(), 12345);
        }
    }
}

TEST_F(MessageServerTest, BatchReplacesTheNameAndStopsAtTheFirstRefusedRow)
{
    // The trigger makes the server itself refuse the second number: SIGNAL with SQLSTATE 45000
    // fails the insert, so the batch breaks in the middle over a working connection.
    Run(QStringLiteral("CREATE TRIGGER refuse_one BEFORE INSERT ON msg_queue FOR EACH ROW "
                       "IF NEW.dstaddr = '01000000002' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF"));
    const SmsBatch batch = OneBatch(U("{받는분}님 안녕하세요"), {{U("김철수"), QStringLiteral("01000000001")},
                                                              {QString(), QStringLiteral("01000000002")},
                                                              {U("이영희"), QStringLiteral("01000000003")}});
    QStringList log;
    QList<int> progress;
    SmsBatchHooks hooks;
    hooks.log = [&](const QString &line) { log << line; };
    // Packs both arguments into one number: row 1 of 3 becomes 13 and row 2 of 3 becomes 23.
    hooks.progress = [&](int i, int total) { progress << i * 10 + total; };
    const SmsBatchResult r = RunSmsBatch(db, account, batch, hooks);
    EXPECT_EQ(r.total, 3);
    // The third recipient is not tried, so it counts as neither sent nor failed, and sent plus
    // failed (2) stays below total (3).
    EXPECT_EQ(r.sent, 1);
    EXPECT_EQ(r.failed, 1);
    // Progress is reported for the refused row too, but there is no 33, because the batch ends
    // before the third row.
    EXPECT_EQ(progress, (QList<int>{13, 23}));
    const QList<QVariantMap> rows = Rows(QStringLiteral("msg_queue"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["text"].toString(), U("김철수님 안녕하세요"));
    // Only the row that was stored gets a log line; the refused one adds nothing to the log.
    EXPECT_EQ(log, QStringList{U("[O]  00001 번째 보내기에 성공.  01000000001  : 김철수 ")});
    // The last line names the last recipient that succeeded, not the one the batch stopped at.
    EXPECT_EQ(r.lastLine, U("마지막 전송 : %1 ( 김철수 )").arg(FormatPhoneNumber(QStringLiteral("01000000001"), 1).trimmed()));

    // Without a name the recipient is "수신자", in the row and in the text.
    Run(QStringLiteral("DROP TRIGGER refuse_one"));
    Run(QStringLiteral("DELETE FROM msg_queue"));
    // With the trigger gone the same number is accepted. Both placeholders must be replaced, not
    // just the first, and the empty hooks show that a batch without a picture needs no callbacks.
    RunSmsBatch(db, account, OneBatch(U("{받는분} {받는분}"), {{QString(), QStringLiteral("01000000002")}}), {});
    const QList<QVariantMap> again = Rows(QStringLiteral("msg_queue"));
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0]["text"].toString(), U("수신자 수신자"));
    EXPECT_EQ(again[0]["ext_smsname"].toString(), U("수신자"));
}

// The picture is uploaded before the rows are written, so a failed upload leaves no message in the
// queue that points to a missing file.
TEST_F(MessageServerTest, MmsWhoseUploadFailsQueuesNothing)
{
    SmsBatchHooks hooks;
    int uploads = 0;
    hooks.upload = [&](const QString &) {
        ++uploads;
        return TextResult::Failure(QStringLiteral("login refused"));
    };
    const SmsBatchResult r = RunSmsBatch(db, account, OneBatch(U("사진"), {{U("가"), QStringLiteral("01011112222")},
                                                                          {U("나"), QStringLiteral("01011113333")}},
                                                             QStringLiteral("/p.jpg"), 10),
                                         hooks);
    EXPECT_TRUE(r.uploadFailed);
    EXPECT_EQ(r.sent, 0);
    // One upload serves the whole batch: with two recipients the hook still runs once, and it is
    // not retried after the failure.
    EXPECT_EQ(uploads, 1);
    EXPECT_TRUE(Rows(QStringLiteral("msg_queue")).isEmpty());
}

TEST_F(MessageServerTest, MonthlyCountsTakeFinishedAndQueuedRowsOfTheSmsId)
{
    // The dates follow the current day so that the rows fall in the month being counted. addMonths
    // moves to the last valid day of a shorter month, so lastMonth cannot slip back into this one.
    const QDate today = QDate::currentDate();
    const QString now = today.toString(QStringLiteral("yyyy-MM-dd 10:00:00"));
    const QString lastMonth = today.addMonths(-1).toString(QStringLiteral("yyyy-MM-dd 10:00:00"));
    // Starts at 9 so that the zeros below prove that all three elements were written.
    std::array<int, 3> counts{9, 9, 9};
    // No result table and an empty queue: all 0, and the quota allows up to each maximum.
    ASSERT_TRUE(CountMonthlySms(db, QStringLiteral("sid1"), today, counts));
    EXPECT_EQ(counts, (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(MonthlyQuotaAllows(kSms, 100, counts, account));

    // The table name goes in through arg because SQL cannot bind an identifier; the values are
    // bound. Each row gets msg_type 1, so the counts can differ only through ext_smstype.
    auto add = [&](const QString &table, const char *type, const char *sid, const QString &time) {
        Run(QStringLiteral("INSERT INTO %1 (msg_type, dstaddr, ext_smstype, ext_smsid, request_time, stat) "
                           "VALUES ('1', '010', ?, ?, ?, '2')").arg(table),
            {QLatin1String(type), QLatin1String(sid), time});
    };
    // Queued rows of this month count before the result table exists.
    add(QStringLiteral("msg_queue"), "1", "sid1", now);
    // Type 3 is counted in the last element. The two rows after this one are left out, one for its
    // month and one for its id, which gives 1, 0, 1.
    add(QStringLiteral("msg_queue"), "3", "sid1", now);
    add(QStringLiteral("msg_queue"), "1", "sid1", lastMonth);
    add(QStringLiteral("msg_queue"), "1", "other", now);
    ASSERT_TRUE(CountMonthlySms(db, QStringLiteral("sid1"), today, counts));
    EXPECT_EQ(counts, (std::array<int, 3>{1, 0, 1}));

    CreateResultTable(month);
    // The result table brings two SMS, one LMS and one MMS, and type 4 is counted nowhere. Added
    // to the queued 1, 0, 1 this makes 3, 1, 2, so both tables are summed.
    for (const char *type : {"1", "1", "2", "3", "4"})
        add(month, type, "sid1", now);
    add(month, "2", "other", now);
    ASSERT_TRUE(CountMonthlySms(db, QStringLiteral("sid1"), today, counts));
    EXPECT_EQ(counts, (std::array<int, 3>{3, 1, 2}));

    account.monthly_max = {100, 100, 100};
    std::array<int, 3> full{95, 0, 0};
    EXPECT_FALSE(MonthlyQuotaAllows(kSms, 10, full, account));
}

// Lists one account's month from the result table and the queue together, and checks which rows
// are left out and how the subject filter treats special characters.
TEST_F(MessageServerTest, ResultListJoinsTheMonthAndTheQueue)
{
    // The values are bound in the order of the column list. An invalid QVariant is stored as NULL,
    // which is how the queued rows here have no result yet.
    auto add = [&](const QString &table, const QString &pwd, const QString &time, const QString &subject,
                   const QVariant &stat, const QVariant &result) {
        Run(QStringLiteral("INSERT INTO %1 (msg_type, dstaddr, ext_smstype, ext_smspwd, request_time, subject, stat, result, text) "
                           "VALUES ('1', '01012345678', '1', ?, ?, ?, ?, ?, 'body')").arg(table),
            {pwd, time, subject, stat, result});
    };
    const int year = 2026, mon = 3;
    const QString table = ResultTableName(year, mon);
    QSqlQuery q;
    // A month without its result table lists nothing, queued rows included.
    add(QStringLiteral("msg_queue"), QStringLiteral("ACC-1"), QStringLiteral("2026-03-05 09:00:00"), U("대기"), 0, QVariant());
    EXPECT_EQ(OpenResultQuery(q, db, QStringLiteral("ACC-1"), year, mon, QString()), ResultQueryStatus::NoTable);

    CreateResultTable(table);
    // This row and the next are equal on purpose: a plain UNION of the two tables would merge them
    // into one.
    add(table, QStringLiteral("ACC-1"), QStringLiteral("2026-03-01 08:00:00"), U("공지 100%"), 3, QStringLiteral("100"));
    add(table, QStringLiteral("ACC-1"), QStringLiteral("2026-03-01 08:00:00"), U("공지 100%"), 3, QStringLiteral("100"));
    add(table, QStringLiteral("ACC-1"), QStringLiteral("2026-03-02 08:00:00"), U("it's mine"), 4, QStringLiteral("204"));
    // Belongs to another account, so no filter may bring it up, not even the empty one.
    add(table, QStringLiteral("OTHER"), QStringLiteral("2026-03-02 08:00:00"), U("남의 것"), 2, QStringLiteral("100"));
    // A queued row of the first day of April, just past the end of the month asked for; the empty
    // filter must not list it.
    add(QStringLiteral("msg_queue"), QStringLiteral("ACC-1"), QStringLiteral("2026-04-01 09:00:00"), U("다음 달"), 0, QVariant());

    struct Case
    {
        QString filter;
        QStringList subjects;
    };
    // A blank filter is no filter, and any other text matches anywhere in the subject. An
    // underscore finds nothing because no subject holds one; taken as a LIKE wildcard it would
    // list every row. The quote in 's must not end the SQL string.
    const QList<Case> cases = {
        {QString(), {U("공지 100%"), U("공지 100%"), U("it's mine"), U("대기")}}, // equal rows both listed
        {QStringLiteral("   "), {U("공지 100%"), U("공지 100%"), U("it's mine"), U("대기")}},
        {QStringLiteral("100%"), {U("공지 100%"), U("공지 100%")}},
        {QStringLiteral("0%"), {U("공지 100%"), U("공지 100%")}},
        {QStringLiteral("%"), {U("공지 100%"), U("공지 100%")}}, // a wildcard typed is a plain character
        {QStringLiteral("_"), {}},
        {QStringLiteral("'s"), {U("it's mine")}},
        {U("대"), {U("대기")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        ASSERT_EQ(OpenResultQuery(q, db, QStringLiteral("ACC-1"), year, mon, c.filter), ResultQueryStatus::Ok)
            << q.lastError().text().toStdString();
        QStringList subjects;
        while (q.next())
            subjects << q.value(QStringLiteral("subject")).toString();
        // Compares the order as well: the finished rows of March 1 and 2 come before the queued
        // row of March 5.
        EXPECT_EQ(subjects, c.subjects);
    }
}

TEST(ResultTexts, StateAndKind)
{
    // Numbers and numeric strings must give the same kind of answer. A null value has to stay
    // empty, although QVariant would convert it to 0 and so to the text for waiting.
    const QList<std::pair<QVariant, QString>> states = {
        {0, U("전송대기")}, {QStringLiteral("1"), U("송신중")}, {2, U("송신완료")}, {3, U("결과수신")}, {4, QString()}, {QVariant(), QString()}};
    for (const auto &[v, text] : states)
        EXPECT_EQ(ResultStateText(v), text);
    const QList<std::pair<QVariant, QString>> kinds = {
        {QStringLiteral("1"), QStringLiteral("SMS")}, {2, QStringLiteral("LMS")}, {3, QStringLiteral("MMS")}, {4, QString()}, {0, QString()}};
    for (const auto &[v, text] : kinds)
        EXPECT_EQ(ResultKindText(v), text);
}

// The state, kind and result texts read values the server sends: whatever arrives, they
// answer with a text of their tables or the empty text.
TEST(ResultTexts, SurviveAnyServerValue)
{
    // The fixed seed repeats the same strings in each run, so a failure can be reproduced.
    QRandomGenerator rng(20261213);
    // Besides known codes there are a negative number, one too large for 64 bits, one padded with
    // spaces and one in hexadecimal form.
    const QStringList seeds = {QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("100"), QStringLiteral("-1"),
                               QStringLiteral("99999999999999999999"), QStringLiteral(" 2 "), QStringLiteral("0x1")};
    int named = 0;
    for (int i = 0; i < 1000000; ++i) {
        QString v = seeds[i % seeds.size()];
        // Between 0 and 3 characters are inserted. With 0 the seed stays as it is, so known codes
        // keep turning up among the damaged ones.
        const int edits = int(rng.bounded(4));
        for (int e = 0; e < edits; ++e) {
            const int at = v.isEmpty() ? 0 : int(rng.bounded(v.size() + 1));
            // The upper bound is exclusive and lies below the surrogate range, so no half of a
            // surrogate pair is produced.
            v.insert(at, QChar(char16_t(rng.bounded(0x20, 0xD7A3))));
        }
        const QString state = ResultStateText(v);
        const QString kind = ResultKindText(v);
        const QString result = GetMessageResultText(v);
        // The longest state text has four characters and the longest kind three, so input echoed
        // back at any greater length would fail here.
        ASSERT_LE(state.size(), 4);
        ASSERT_LE(kind.size(), 3);
        ASSERT_LE(result.size(), 80);
        named += !state.isEmpty();
    }
    // Guards the loop itself: a function that always answered with the empty text would pass the
    // length checks.
    EXPECT_GT(named, 0);
}

TEST_F(MessageServerTest, ServerDownOrLoginRefusedIsAClearFailure)
{
    SmsSettings wrong = settings;
    wrong.password = QStringLiteral("not-the-password");
    {
        // The inner block ends the life of the handle before removeDatabase runs; Qt warns about a
        // connection that is still in use if a copy remains.
        QSqlDatabase refused = OpenMessageServer(wrong, QStringLiteral("refused"), 5);
        EXPECT_FALSE(refused.isOpen());
        EXPECT_FALSE(refused.lastError().text().isEmpty());
        // The insert on the unopened connection must report 0 rows instead of crashing.
        EXPECT_EQ(InsertSmsQueueRow(refused, account, QueueRowValues{QStringLiteral("1"), {}, {}, QStringLiteral("x"), {}, QStringLiteral("0"), {}, QStringLiteral("010")}), 0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("refused"));

    // Starts again from the working settings, so the port is the only thing wrong in this half.
    wrong = settings;
    wrong.port = QStringLiteral("1"); // nothing listens there
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase down = OpenMessageServer(wrong, QStringLiteral("down"), 5);
        EXPECT_FALSE(down.isOpen());
        std::array<int, 3> counts{};
        EXPECT_FALSE(CountMonthlySms(down, QStringLiteral("sid1"), QDate::currentDate(), counts));
        // The single recipient counts as failed, so the caller sees the outage in the result as it
        // would see a refused row.
        const SmsBatchResult r = RunSmsBatch(down, account, OneBatch(QStringLiteral("hello"), {{QString(), QStringLiteral("01012345678")}}), {});
        EXPECT_EQ(r.sent, 0);
        EXPECT_EQ(r.failed, 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("down"));
    // Covers the connection attempt, the count and the batch together: once the connection has
    // failed, the later calls must not each wait for the server again.
    EXPECT_LT(timer.elapsed(), 6000);
    EXPECT_TRUE(Rows(QStringLiteral("msg_queue")).isEmpty());
}

} // namespace
