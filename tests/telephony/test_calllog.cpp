// The call and consultation log on a real database: the search conditions, the counts, the
// deletes with their recording files, linking rows to contacts, the statistics, the editor's
// call page, the dial pad and the duplicate-entry dialog.
#include "CtiFixture.h"

#include "core/data/Undataset.h"
#include "core/services/OpenWindows.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Unsubfunction.h"
#include "core/ui/Uneditorpage.h"
#include "printing/Unprnother.h"
#include "telephony/ui/Unctihangup.h"
#include "telephony/calllog/Unctilogdata.h"
#include "telephony/calllog/Unctilogwin.h"
#include "telephony/recording/Unctirecord.h"
#include "telephony/calllog/Unctireport.h"
#include "telephony/ctiserver/Unctiserver.h"
#include "telephony/calllog/Uneditcti.h"
#include "core/services/Telephony.h"
#include "telephony/settings/Unctisettings.h"

#include <QButtonGroup>
#include <QChartView>
#include <QValueAxis>

#include <cmath>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPieSeries>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Joins the current date and the given time with one blank, giving the form the CSTIME and CETIME
// texts have here, such as "2024-03-01 09:00:00". The seeded calls move along with the calendar,
// so the searches that start from today find them whenever the tests run.
QString Today(const char *time)
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd ")) + QLatin1String(time);
}

// The literals of one CTI row. SeedLog and the tests fill it by position, so a field added or
// moved here shifts the values in those initialisers. An empty literal stands for an absent value,
// such as a call without an end time.
struct CallRow
{
    const char *oid;
    const char *subal;
    const char *gubun;
    const char *state;
    const char *telno;
    const char *name;
    const char *office;
    const char *cstime; // "T hh:mm:ss" means today
    const char *cetime;
    const char *ddname;
    const char *concern1;
    const char *concern2;
    const char *doc;
    const char *recfile;
    const char *addroid;
    const char *memo1;
};

// Gives the tests a recording folder inside the fixture's temporary one and answers the program's
// questions without a dialog. The question texts gather in questions, and the member answer is
// read when a question comes, so a test can switch between yes and no from one click to the next.
class CallLogTest : public CtiDatabaseTest
{
protected:
    // The base set-up has to come first, because folder and Dm are used right after it. rec_path
    // points at the test's own folder, so code that takes the path from the settings works on the
    // files that WriteRecording makes.
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        recFolder = folder->File(QStringLiteral("Data_Voice"));
        QDir().mkpath(recFolder);
        Dm->CtiSettings.rec_path = recFolder;
        questions.clear();
        SetQuestionAnswerer([this](const QString &q) {
            questions << q;
            return answer;
        });
    }
    // The hooks are set through free functions and would outlive the test, while the lambdas put
    // in them hold this or references to a test's locals. They are emptied here before the base
    // takes its own parts down, so that a later test cannot call into a finished one.
    void TearDown() override
    {
        SetQuestionAnswerer({});
        SetDeleteModeChooser({});
        SetCallSeekRunner({});
        SetCallReportPreview({});
        RegisterContactEditorOpener({});
        CtiDatabaseTest::TearDown();
    }

    // Turns the short form into a full time: "T 09:02:03" loses its first two characters, the T
    // and the blank, and gets today's date in front. Other text passes unchanged, so a full date
    // like c5's keeps its day and an empty end time stays empty.
    static QString Time(const char *text)
    {
        const QString t = QString::fromUtf8(text);
        return t.startsWith(u'T') ? Today(text + 2) : t;
    }

    // User, office, trunk and extension are the same for the rows added here. The trunk is stored
    // as ' 0701 ' with blanks on both sides, which the trunk statistic has to trim before its
    // title can equal "0701". The sixteen bound values follow the order of the question marks, not
    // that of the column list alone, since USERID and OFFICEID are literals in between.
    void Add(const CallRow &r)
    {
        Exec(QStringLiteral("INSERT INTO CTI (OID, USERID, OFFICEID, SUBAL, GUBUN, STATE, TELNO, NAME, OFFICE, CSTIME, "
                            "CETIME, DDNAME, CONCERN1, CONCERN2, DOC, RECFILE, ADDROID, MEMO1, TRUNKNUM, CALLEE) "
                            "VALUES (?, 'admin', 'HQ', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ' 0701 ', '201')"),
             {U(r.oid), U(r.subal), U(r.gubun), U(r.state), U(r.telno), U(r.name), U(r.office), Time(r.cstime),
              Time(r.cetime), U(r.ddname), U(r.concern1), U(r.concern2), U(r.doc), U(r.recfile), U(r.addroid), U(r.memo1)});
    }

    // The tests count on these rows by position and number. By time, today's five are c6, c1, c2,
    // c3 and c4, so list row 0 is c6 and the newest, row 4, is c4. c6 at 00:00:00 and c4 at
    // 23:59:59 sit on the two edges of the day, c5 lies in 2020 outside it, c2 lasts 62:03, and c3
    // has no end. A row added or moved in time changes counts and indexes further down.
    void SeedLog()
    {
        const CallRow rows[] = {
            {"c1", "수신", "통화", "접수", "010)1234-5678", "김서연", "한빛무역", "T 09:00:00", "T 09:02:03", "이지훈", "거래처",
             "도매", "견적 문의", "", "a1", "배송 메모"},
            {"c2", "걸기", "통화", "완료", "02)555-1234", "O'Brien", "Acme & Co", "T 10:00:00", "T 11:02:03", "관리자", "고객",
             "개인", "100% 확인", "20240301_101500_1.wav", "", ""},
            {"c3", "일반", "", "접수", "031)777-8888", "박민수", "다솜전자", "T 11:30:00", "", "이지훈", "거래처", "소매",
             "방문 상담", "", "a2", "it's done"},
            {"c4", "수신", "부재", "", "010)9999-0000", "미확인", "", "T 23:59:59", "", "", "", "", "", "", "", ""},
            {"c5", "기타", "녹취", "", "010)1234-5678", "김서연", "한빛무역", "2020-05-05 08:00:00", "2020-05-05 08:01:00",
             "이지훈", "거래처", "도매", "old_call", "", "a1", ""},
            {"c6", "수신", "통화", "", "010)1111-2222", "kim", "abc corp", "T 00:00:00", "T 00:00:30", "Lee", "", "", "",
             "", "", ""},
        };
        for (const CallRow &r : rows)
            Add(r);
        // A landline as the engine stores it.
        Exec(QStringLiteral("UPDATE CTI SET TELNO = ? WHERE OID = 'c3'"),
             {FormatPhoneNumber(QStringLiteral("0317778888"), 1).trimmed()});
    }

    // Runs the condition on the real table with its values bound in order, so a wrong placeholder
    // count or a syntax error fails here with the statement's text. An empty condition leaves the
    // WHERE out and gives the whole table. Sorting by key makes the result independent of call
    // times. It uses EXPECT because a fatal ASSERT cannot stand in a function that returns a
    // value.
    QStringList Oids(const SqlCondition &c)
    {
        QStringList oids;
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT OID FROM CTI") + (c.IsEmpty() ? QString() : QStringLiteral(" WHERE ") + c.where) +
                  QStringLiteral(" ORDER BY OID"));
        for (const QVariant &v : c.values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << " " << c.where.toStdString();
        while (q.next())
            oids << q.value(0).toString();
        return oids;
    }

    // Makes the subfolder named in the path before opening the file, since opening for writing
    // does not create folders. The four bytes are enough: the tests look at the file's presence
    // and its bytes and do not play it. A failed ASSERT leaves this helper but not the calling
    // test.
    void WriteRecording(const QString &relative)
    {
        QFile f(QDir(recFolder).filePath(relative));
        QDir().mkpath(QFileInfo(f).absolutePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
    }

    QString recFolder;
    QStringList questions;
    bool answer = true;
};

// ------------------------------------------------------------------ the log window's filter

struct FilterCase
{
    const char *what;
    // Receives a search that already covers today from 00:00:00 to 23:59:59 and changes what the
    // case is about; an empty body keeps the plain day.
    std::function<void(CallLogSearch &)> set;
    QStringList expected;
};

// GoogleTest finds this by argument lookup and prints the case's title in a failure. Without it
// the report would show the raw bytes of the struct.
void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.what;
}

class CallLogFilterCases : public CallLogTest, public ::testing::WithParamInterface<FilterCase>
{
};

// Builds typed values far longer than a real name or note: "김서연한빛무역" forty times is 280
// characters, or 840 bytes in UTF-8. Such a search has to run without a database error and match
// nothing.
QString Repeat(const char *utf8, int n)
{
    return QString::fromUtf8(utf8).repeated(n);
}

// The expected keys are in key order, as Oids returns them, and stay within today unless the case
// moves the start. That is why "name part" finds c1 but not c5, although both rows carry the same
// name. The "%" and "_" cases show that these count as plain characters: as a LIKE wildcard, "_"
// would match each row with a non-empty main text.
const FilterCase kFilterCases[] = {
    {"today only", [](CallLogSearch &) {}, {"c1", "c2", "c3", "c4", "c6"}},
    {"all days", [](CallLogSearch &s) { s.start = QDateTime(QDate(2000, 1, 1), QTime(0, 0)); }, {"c1", "c2", "c3", "c4", "c5", "c6"}},
    {"direction received", [](CallLogSearch &s) { s.subal = U("수신"); }, {"c1", "c4", "c6"}},
    {"direction other", [](CallLogSearch &s) { s.subal = U("일반"); }, {"c3"}},
    {"state", [](CallLogSearch &s) { s.state = U("접수"); }, {"c1", "c3"}},
    {"name part", [](CallLogSearch &s) { s.name = U(" 서연 "); }, {"c1"}},
    {"company part", [](CallLogSearch &s) { s.name = U("다솜"); }, {"c3"}},
    {"name with apostrophe", [](CallLogSearch &s) { s.name = U("O'Brien"); }, {"c2"}},
    {"ampersand company", [](CallLogSearch &s) { s.name = U("& Co"); }, {"c2"}},
    {"number typed as digits", [](CallLogSearch &s) { s.tel = QStringLiteral("01012345678"); }, {"c1"}},
    {"general direction and number", [](CallLogSearch &s) {
         // SeedLog rewrote c3's number through FormatPhoneNumber, so plain digits with blanks
         // around them have to be brought to that stored form before they can match.
         s.subal = U("일반");
         s.tel = QStringLiteral(" 0317778888 ");
     }, {"c3"}},
    {"counsellor", [](CallLogSearch &s) { s.ddname = U("이지훈"); }, {"c1", "c3"}},
    {"relation 1 prefix", [](CallLogSearch &s) { s.concern1 = U("거래"); }, {"c1", "c3"}},
    {"relation 2 prefix", [](CallLogSearch &s) { s.concern2 = U("도"); }, {"c1"}},
    {"main text", [](CallLogSearch &s) { s.doc = U("문의"); }, {"c1"}},
    {"percent is a character", [](CallLogSearch &s) { s.doc = U("100%"); }, {"c2"}},
    {"underscore is a character", [](CallLogSearch &s) { s.doc = U("_"); }, {}},
    {"apostrophe only", [](CallLogSearch &s) { s.name = QStringLiteral("'"); }, {"c2"}},
    {"long korean name", [](CallLogSearch &s) { s.name = Repeat("김서연한빛무역", 40); }, {}},
    {"long korean counsellor and state", [](CallLogSearch &s) {
         s.ddname = Repeat("이지훈", 50);
         s.state = Repeat("접수", 80);
     }, {}},
    {"long korean main text", [](CallLogSearch &s) { s.doc = Repeat("견적 문의", 200); }, {}},
    {"everything set", [](CallLogSearch &s) {
         // The conditions are joined by AND. c5 has the same name, number, counsellor and
         // relations as c1 but fails on date, direction, state and main text. The number is typed
         // with dashes and still has to match the stored "010)1234-5678".
         s.subal = U("수신");
         s.state = U("접수");
         s.name = U("김서연");
         s.tel = QStringLiteral("010-1234-5678");
         s.ddname = U("이지훈");
         s.concern1 = U("거래처");
         s.concern2 = U("도매");
         s.doc = U("견적");
     }, {"c1"}},
};

TEST_P(CallLogFilterCases, ListsTheRowsOfTheControls)
{
    SeedLog();
    CallLogSearch s;
    // Both ends belong to the period: c6 starts exactly at this moment and c4 exactly at the end
    // set below. If either comparison were strict, the "today only" case would lose one of them.
    s.start = QDateTime(QDate::currentDate(), QTime(0, 0, 0));
    s.end = QDateTime(QDate::currentDate(), QTime(23, 59, 59));
    GetParam().set(s);
    const SqlCondition c = CallLogFilter(s, 1);
    // Every typed value is bound: the statement text has no quote of its own making.
    EXPECT_FALSE(c.where.contains(QStringLiteral("O'Brien")));
    EXPECT_EQ(Oids(c), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CallLogFilterCases, ::testing::ValuesIn(kFilterCases), NameFromWhat());

// ------------------------------------------------------------------ the statistics' search

struct SeekCase
{
    const char *what;
    // Receives fields with today's date in both date boxes. The dates are text here, unlike in
    // CallLogSearch, so a case can also hand over an empty or oddly written one.
    std::function<void(CallLogSeekFields &)> set;
    QStringList expected;
};

void PrintTo(const SeekCase &c, std::ostream *os)
{
    *os << c.what;
}

class CallLogSeekCases : public CallLogTest, public ::testing::WithParamInterface<SeekCase>
{
};

// Several fields are matched differently from the log window's filter above. Latin letters match
// in either case, so "KIM" finds kim and "o'brien" finds O'Brien. The date cases move or drop the
// period, which is what decides whether c5 appears.
const SeekCase kSeekCases[] = {
    {"untouched is today", [](CallLogSeekFields &) {}, {"c1", "c2", "c3", "c4", "c6"}},
    {"no dates is every row", [](CallLogSeekFields &f) { f.wdates = f.wdatee = QString(); }, {"c1", "c2", "c3", "c4", "c5", "c6"}},
    {"dotted start date", [](CallLogSeekFields &f) {
         // The same day is given as start and end, and c5 starts at 08:00 on it. It is found only
         // if the dots are read as dashes and the end reaches through the whole day instead of
         // stopping at its first second.
         f.wdates = QStringLiteral("2020.05.05");
         f.wdatee = QStringLiteral("2020.05.05");
     }, {"c5"}},
    {"nine character start date ignored", [](CallLogSeekFields &f) {
         // "2020-5-05" has nine characters instead of ten and is dropped, which leaves the end
         // date alone. c5 remains because it is the one row that is not later than 2020-05-05.
         f.wdates = QStringLiteral("2020-5-05");
         f.wdatee = QStringLiteral("2020-05-05");
     }, {"c5"}},
    {"start only", [](CallLogSeekFields &f) {
         // Without an end date the period stays open upwards, so c5's own day and today's calls up
         // to 23:59:59 are all in.
         f.wdates = QStringLiteral("2020-05-05");
         f.wdatee.clear();
     }, {"c1", "c2", "c3", "c4", "c5", "c6"}},
    {"lower case latin name", [](CallLogSeekFields &f) { f.name = QStringLiteral("KIM"); }, {"c6"}},
    {"upper case name typed lower", [](CallLogSeekFields &f) { f.name = QStringLiteral("o'brien"); }, {"c2"}},
    {"counsellor any case", [](CallLogSeekFields &f) { f.user = QStringLiteral("lee"); }, {"c6"}},
    {"korean counsellor", [](CallLogSeekFields &f) { f.user = U("지훈"); }, {"c1", "c3"}},
    {"relations", [](CallLogSeekFields &f) {
         // Today's 거래 rows are c1 with 도매 and c3 with 소매; the second relation leaves c3.
         f.concern1 = U("거래");
         f.concern2 = U("소");
     }, {"c3"}},
    {"number trunk extension", [](CallLogSeekFields &f) {
         // Trunk and extension are the same in all seeded rows, so the 555 of 02)555-1234 selects
         // c2. The two other fields have to let it through, including the trunk stored with blanks
         // around it.
         f.tel = QStringLiteral("555");
         f.tel1 = QStringLiteral("0701");
         f.tel2 = QStringLiteral("201");
     }, {"c2"}},
    {"memo with apostrophe", [](CallLogSeekFields &f) { f.memo = QStringLiteral("it's"); }, {"c3"}},
    {"memo korean", [](CallLogSeekFields &f) { f.memo = U("배송"); }, {"c1"}},
    {"call result", [](CallLogSeekFields &f) { f.gubun = U("부재"); }, {"c4"}},
    {"long korean everything", [](CallLogSeekFields &f) {
         // Four oversized values at once, on top of today's dates: the statement has to take them
         // all as bound text and run, with no row as its result.
         f.name = Repeat("가나다라", 60);
         f.doc = Repeat("마바사", 90);
         f.memo = Repeat("아자차", 90);
         f.gubun = Repeat("카", 30);
     }, {}},
};

TEST_P(CallLogSeekCases, CountsTheRowsOfTheFilledFields)
{
    SeedLog();
    CallLogSeekFields f;
    // Default fields give no condition at all, as the next test shows. Today's date is therefore
    // put in both boxes first, which the "untouched is today" case then leaves as it is.
    f.wdates = f.wdatee = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    GetParam().set(f);
    EXPECT_EQ(Oids(CallLogSeekCriteria(f)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CallLogSeekCases, ::testing::ValuesIn(kSeekCases), NameFromWhat());

// UpperAscii changes the letters a to z and nothing else: 한글 stays whole, and ä is not turned into
// Ä. The description keeps its " ~ " when the end date is missing, so the user can see that the
// period is open on that side.
TEST(CallLogSeek, NothingFilledIsNoConditionAndUpperCasingKeepsKorean)
{
    EXPECT_TRUE(CallLogSeekCriteria(CallLogSeekFields()).IsEmpty());
    EXPECT_EQ(UpperAscii(U("abc한글xyzÄä")), U("ABC한글XYZÄä"));
    CallLogSeekFields f;
    f.name = QStringLiteral("kim");
    f.wdates = QStringLiteral("2024-01-02");
    EXPECT_EQ(DescribeSeekFields(f), QStringList({U("이름/회사: kim"), U("등록일: 2024-01-02 ~ ")}));
}

// ------------------------------------------------------------------ call length and colours

TEST(CallLogRows, CallLengthAndColours)
{
    // The length is written as minutes and seconds with no hours: from 10:00:00 to 11:02:03 are
    // 3723 seconds, shown as 62:03. A call in state 부재, a missing end, an unreadable start and an
    // end before the start all give the blank "  :  " instead of a zero or a negative length.
    struct Case
    {
        const char *gubun, *from, *to, *text;
    } cases[] = {
        {"통화", "2024-01-01 10:00:00", "2024-01-01 10:02:03", "02:03"},
        {"통화", "2024-01-01 10:00:00", "2024-01-01 11:02:03", "62:03"},
        {"부재", "2024-01-01 10:00:00", "2024-01-01 10:02:03", "  :  "},
        {"통화", "2024-01-01 10:00:00", "", "  :  "},
        {"통화", "garbage", "2024-01-01 10:02:03", "  :  "},
        {"통화", "2024-01-01 10:02:03", "2024-01-01 10:00:00", "  :  "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CallTimesText(U(c.gubun), U(c.from), U(c.to)), U(c.text)) << c.from << " " << c.to;
    }
    // The numeric length counts in days, so 24 hours are exactly 1.0.
    EXPECT_DOUBLE_EQ(CallTimesValue(U("통화"), U("2024-01-01 10:00:00"), U("2024-01-02 10:00:00")), 1.0);
    EXPECT_EQ(CallCellColoursFor(QStringLiteral("SUBAL"), U("수신"), false).background, QColor(255, 255, 128));
    EXPECT_EQ(CallCellColoursFor(QStringLiteral("SUBAL"), U("걸기"), false),
              (CallCellColours{Qt::white, QColor(0, 217, 0)}));
    EXPECT_EQ(CallCellColoursFor(QStringLiteral("SUBAL"), U("팩스"), true), (CallCellColours{Qt::black, Qt::white}));
    EXPECT_EQ(CallCellColoursFor(QStringLiteral("GUBUN"), U("통화"), HasRecording(QString(), U("녹취"))).background,
              QColor(223, 130, 151));
}

// ------------------------------------------------------------------ recordings

TEST_F(CallLogTest, RecordingFilesAreFoundOnlyInsideTheFolder)
{
    // Sets up one file directly in the folder, two in its subfolder 2024 and one beside the
    // folder. Because outside.wav really exists at "../outside.wav", an empty result further down
    // comes from the folder limit and not from a missing file.
    WriteRecording(QStringLiteral("direct.wav"));
    WriteRecording(QStringLiteral("2024/20240301_101500_1.wav"));
    WriteRecording(QStringLiteral("2024/2024___.mp3"));
    folder->WriteFile(QStringLiteral("outside.wav"), "RIFF");
    EXPECT_EQ(FindRecordingFile(recFolder, QStringLiteral("direct.wav")), QDir(recFolder).filePath("direct.wav"));
    // The name comes without subfolder and without extension, and the lookup has to supply both.
    EXPECT_EQ(FindRecordingFile(recFolder, QStringLiteral("20240301_101500_1")),
              QDir(recFolder).filePath("2024/20240301_101500_1.wav"));
    // The name asked for and the name on disk differ here: "2024rec.mp3" is answered by
    // "2024___.mp3" in the subfolder.
    EXPECT_EQ(FindRecordingFile(recFolder, QStringLiteral("2024rec.mp3")), QDir(recFolder).filePath("2024/2024___.mp3"));
    // These try to leave the folder by a parent step, an absolute path, a backslash and a detour.
    // "2024/../../outside.wav" begins in a subfolder that exists and still ends beside the
    // recording folder, so looking at the first part of the name would not be enough.
    for (const char *bad : {"../outside.wav", "..", "/etc/passwd", "..\\outside.wav", "2024/../../outside.wav"})
        EXPECT_TRUE(FindRecordingFile(recFolder, QLatin1String(bad)).isEmpty()) << bad;
    EXPECT_TRUE(PlayableRecordingFile(recFolder, QStringLiteral("../outside")).isEmpty());
    // The playable lookup adds the extension and disregards letter case, so "DIRECT" leads to
    // direct.wav with the spelling it has on disk.
    EXPECT_EQ(PlayableRecordingFile(recFolder, QStringLiteral("DIRECT")), QDir(recFolder).filePath("direct.wav"));

    const QString target = folder->File(QStringLiteral("copy.wav"));
    // The target exists beforehand with other content. QFile::copy by itself refuses an existing
    // target, so the result true together with the bytes RIFF shows that the old file was
    // replaced.
    folder->WriteFile(QStringLiteral("copy.wav"), "old");
    EXPECT_TRUE(CopyRecordingTo(recFolder, QStringLiteral("direct.wav"), target));
    EXPECT_EQ(folder->ReadFile(QStringLiteral("copy.wav")), QByteArray("RIFF"));
    EXPECT_FALSE(CopyRecordingTo(recFolder, QStringLiteral("../outside.wav"), target));
}

// Checks that rows and files are decided separately. c3's row goes although its RECFILE leads
// outside the folder, and the file it names stays. c4's file stays because c4 is not among the
// keys.
TEST_F(CallLogTest, DeletesTheListedRowsAndTheirFilesButNoFileOutsideTheFolder)
{
    SeedLog();
    Exec(QStringLiteral("UPDATE CTI SET RECFILE = '../outside.wav' WHERE OID = 'c3'"));
    Exec(QStringLiteral("UPDATE CTI SET RECFILE = 'kept.wav' WHERE OID = 'c4'"));
    WriteRecording(QStringLiteral("2024/20240301_101500_1.wav"));
    WriteRecording(QStringLiteral("kept.wav"));
    folder->WriteFile(QStringLiteral("outside.wav"), "RIFF");
    // c2 stores a bare file name while its file lies under 2024, so the delete has to look it up
    // as playback does. The key "nope" matches no row and is not counted: the result 2 is the
    // number of rows removed, not of keys given.
    const int deleted = DeleteCallRows(updateDb, {QStringLiteral("c2"), QStringLiteral("c3"), QStringLiteral("nope")}, recFolder);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(Oids({}), QStringList({"c1", "c4", "c5", "c6"}));
    EXPECT_FALSE(QFile::exists(QDir(recFolder).filePath("2024/20240301_101500_1.wav")));
    EXPECT_TRUE(QFile::exists(folder->File(QStringLiteral("outside.wav"))));
    EXPECT_TRUE(QFile::exists(QDir(recFolder).filePath("kept.wav")));
    // Many keys go in several statements.
    QStringList many;
    for (int i = 0; i < 450; ++i) {
        const QString oid = QStringLiteral("m%1").arg(i);
        Exec(QStringLiteral("INSERT INTO CTI (OID, CSTIME) VALUES (?, '2024-01-01 00:00:00')"), {oid});
        many << oid;
    }
    // The result is the sum over all statements, not the count of the last one. These rows have no
    // RECFILE, so they also cover a delete with no file to remove. The four rows left are those
    // from before the loop.
    EXPECT_EQ(DeleteCallRows(updateDb, many, recFolder), 450);
    EXPECT_EQ(Rows(), 4);
}

// ------------------------------------------------------------------ the window

class CallLogWindowTest : public CallLogTest
{
protected:
    // The window runs its first search while it opens, so the rows have to be in the table before
    // this call. Rows added later show up after bcmdSeekClick. The caller owns the window and it
    // is destroyed with the returned pointer.
    std::unique_ptr<TfrmCtiLog> OpenWindow()
    {
        auto w = std::make_unique<TfrmCtiLog>();
        w->resize(1280, 760);
        w->show();
        return w;
    }
};

TEST_F(CallLogWindowTest, ListsTodayNewestCurrentWithCountAndTimes)
{
    SeedLog();
    auto w = OpenWindow();
    EXPECT_EQ(w->fqrLog->RecordCount(), 5);
    EXPECT_EQ(w->labCount->text(), U("5 건"));
    EXPECT_EQ(w->fqrLog->AsString(QStringLiteral("OID")), QStringLiteral("c4")); // the newest
    // RecNo counts from zero, so the last of five rows is 4. The list runs from oldest to newest
    // and opens at its end.
    EXPECT_EQ(w->fqrLog->RecNo(), 4);
    // The row of exactly midnight is listed.
    EXPECT_EQ(w->model->index(0, 0).data().toString(), U("수신"));
    // The position of the call length column; the header check below fails first if the columns
    // are moved.
    const int times = 7;
    EXPECT_EQ(w->model->headerData(times, Qt::Horizontal).toString(), U("통화시간"));
    EXPECT_EQ(w->model->index(2, times).data().toString(), QStringLiteral("62:03")); // c2
    EXPECT_EQ(w->model->index(4, times).data().toString(), QStringLiteral("  :  "));  // 부재
    w->edName->setText(U("김서연"));
    w->bcmdSeekClick();
    EXPECT_EQ(w->labCount->text(), U("1 건"));
    // The name stays in its box, so the wider period adds c5, the other 김서연 row, and the count
    // goes from one to two.
    w->dtpStart->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    w->bcmdSeekClick();
    EXPECT_EQ(w->labCount->text(), U("2 건"));
    // Clearing empties the name and searches again but leaves the start at the year 2000: six rows
    // include c5, while a start put back to today would give five.
    w->bcmdClearClick();
    EXPECT_EQ(w->edName->text(), QString());
    EXPECT_EQ(w->labCount->text(), U("6 건"));
}

// On a PC tied to an IP-PBX the dial button stays hidden, so the context menu's "전화 걸기"
// and its Ctrl+H are the way to call a logged number back.
TEST_F(CallLogWindowTest, OnAnIpPbxPcCtrlHOpensTheDialPadOnTheRowsNumber)
{
    // The device is saved before the window is opened, so the dial button's state is already
    // decided when the window shows.
    CtiSettings cti = Dm->CtiSettings;
    cti.device_offset = 16;
    ASSERT_TRUE(SaveCtiSettings(cti));
    SeedLog();
    auto w = OpenWindow();
    EXPECT_TRUE(w->sbHangup->isHidden());
    ASSERT_TRUE(w->nnHangup->isEnabled());
    const QString telno = w->fqrLog->AsString(QStringLiteral("TELNO")).trimmed();
    QString padNumber;
    // padNumber is compared right after the key press, so the pad has to run its own event loop
    // inside that press. The timer keeps firing in that loop, reads the number and closes the pad;
    // without it the key press would not return.
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *pad = qobject_cast<TfrmCtiHangup *>(top); pad && pad->isVisible()) {
                padNumber = pad->cbTel->currentText();
                pad->sbClose->click();
            }
    });
    watcher.start();
    w->activateWindow();
    // Qt sends a shortcut to the active window, so the key press is held back until the platform
    // has activated this one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->rdgLog->setFocus();
    QTest::keyClick(w->rdgLog, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(padNumber, telno);
    // Two empty texts would also compare equal if the pad had not opened, so the number itself
    // must not be empty.
    EXPECT_FALSE(telno.isEmpty());
}

TEST_F(CallLogWindowTest, OpensOnTheNewestPageWithExactCountsAndScrollsUpThroughThePeriod)
{
    // 3,000 calls over the last ten days, three to a minute and a third without a recording
    // start: ties of CSTIME are ordered by RSTIME (NULL first) and the key across the pages.
    const QDate today = QDate::currentDate();
    // One transaction around the 3,000 inserts saves a commit per row. The inner block destroys
    // the query before the commit, so no statement is still open on the connection then.
    ASSERT_TRUE(updateDb.transaction());
    {
        QSqlQuery q(updateDb);
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO CTI (OID, SUBAL, GUBUN, NAME, OFFICE, TELNO, CSTIME, RSTIME) "
                                             "VALUES (?, ?, ?, ?, '', '010)1234-5678', ?, ?)")));
        for (int i = 0; i < 3000; ++i) {
            // Thirty consecutive values of i share one minute and spread over ten days, three to a
            // day. For i = 0, 10 and 20 the start is today at 08:00:00; the last, 2999, falls nine
            // days back at 09:39.
            const QDateTime start = QDateTime(today.addDays(-(i % 10)), QTime(8, 0)).addSecs((i / 30) * 60);
            // 7919 shares no factor with 3000, so the 3,000 keys are all different but come in a
            // scattered order: i = 1 gives p1919 and i = 2 gives p0838. Insertion order therefore
            // cannot pass for key order. The zero padding makes text order and number order the
            // same.
            q.addBindValue(QStringLiteral("p%1").arg((i * 7919) % 3000, 4, 10, QChar('0')));
            q.addBindValue(i % 2 ? U("수신") : U("걸기"));
            q.addBindValue(U("통화"));
            // Every fiftieth row has the rare name, which gives 60 rows against 2,940. One search
            // thus fits a short list and the other nearly the whole table.
            q.addBindValue(i % 50 == 0 ? U("김민수") : U("이영희"));
            q.addBindValue(start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            // Of the three rows with the same CSTIME exactly one has no RSTIME. For i = 0, 10 and
            // 20 they are NULL, 08:00:03 and 08:00:06, so the place of NULL in the order shows in
            // each group.
            q.addBindValue(i % 3 == 0 ? QVariant(QMetaType(QMetaType::QString))
                                      : QVariant(start.addSecs(i % 7).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    ASSERT_TRUE(updateDb.commit());
    // Reads the order in one go, without pages, as the measure for the window's paged reading.
    // NULLS FIRST is written out so that the expectation does not rest on the database's default.
    // An empty name becomes "%%" and matches all rows.
    auto expectedOids = [this](const QString &name) {
        QStringList oids;
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT OID FROM CTI WHERE NAME LIKE ? ORDER BY CSTIME, RSTIME NULLS FIRST, OID"));
        q.addBindValue(QLatin1Char('%') + name + QLatin1Char('%'));
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        while (q.next())
            oids << q.value(0).toString();
        return oids;
    };

    auto w = OpenWindow();
    // The oldest calls lie nine days back, so this start takes in all ten days; the end stays as
    // the window set it.
    w->dtpStart->setDateTime(QDateTime(today.addDays(-9), QTime(0, 0)));
    const struct
    {
        const char *name; // typed into the name box
        int count;
    } searches[] = {{"", 3000}, {"김민", 60}, {"이영희", 2940}};
    for (const auto &search : searches) {
        SCOPED_TRACE(search.name);
        w->edName->setText(U(search.name));
        w->bcmdSeekClick();
        const QStringList expected = expectedOids(U(search.name));
        ASSERT_EQ(expected.size(), search.count);
        EXPECT_EQ(w->labCount->text(), U("%1 건").arg(search.count));
        ASSERT_EQ(w->fqrLog->RecordCount(), search.count);
        // Opened on the newest call with its page alone read.
        EXPECT_EQ(w->fqrLog->RecNo(), search.count - 1);
        EXPECT_EQ(w->fqrLog->AsString(QStringLiteral("OID")), expected.back());
        EXPECT_EQ(w->fqrLog->PagesInMemory(), 1);
        // Up from the newest to the oldest, as the user scrolls, then down again.
        const int oid = w->fqrLog->FieldIndex(QStringLiteral("OID"));
        // Reading backwards from the last row makes the dataset fetch earlier pages one after
        // another. A row read twice or left out where two pages meet would make the gathered list
        // differ from the one read in one go.
        QStringList up;
        for (int row = search.count - 1; row >= 0; --row)
            up.prepend(w->fqrLog->ValueAt(row, oid).toString());
        EXPECT_EQ(up, expected);
        EXPECT_EQ(ListedCallOids(*w->fqrLog), expected);
        // After a walk over all rows the pages held must still be within the cache limit, so older
        // pages are let go and a long period does not fill the memory.
        EXPECT_LE(w->fqrLog->PagesInMemory(), w->fqrLog->CachedPages());
    }
}

TEST_F(CallLogWindowTest, DeleteAllListedTakesTheListedRowsNotACallLoggedSince)
{
    SeedLog();
    WriteRecording(QStringLiteral("2024/20240301_101500_1.wav"));
    auto w = OpenWindow();
    ASSERT_EQ(w->fqrLog->RecordCount(), 5);
    // A call rings after the search, inside the period.
    Add({"late", "수신", "", "", "010)5555-6666", "늦은전화", "", "T 23:59:58", "", "", "", "", "", "", "", ""});
    SetDeleteModeChooser([](QWidget *) { return int(TfrmCtilogdelete_mode::Listed); });
    answer = true;
    w->bcmdCtideleteClick();
    ASSERT_FALSE(questions.isEmpty());
    // The count comes from the list the user sees. "late" at 23:59:58 lies inside the period, so a
    // new query for the question would say six, and a delete by period would take that call as
    // well.
    EXPECT_TRUE(questions.last().startsWith(U("5건의 자료를 삭제합니다."))) << questions.last().toStdString();
    EXPECT_EQ(Oids({}), QStringList({"c5", "late"}));
    EXPECT_FALSE(QFile::exists(QDir(recFolder).filePath("2024/20240301_101500_1.wav")));
    EXPECT_EQ(messages.last(), U("자료 삭제를 완료 했습니다. "));
    // The list is read again after the delete, and now it shows the call that came in meanwhile.
    EXPECT_EQ(w->fqrLog->RecordCount(), 1);
}

TEST_F(CallLogWindowTest, DeleteModesAndRights)
{
    SeedLog();
    auto w = OpenWindow();
    // The chooser holds a reference to this variable, so changing it selects the mode of the next
    // click without setting the hook again.
    int mode = TfrmCtilogdelete_mode::Cancelled;
    SetDeleteModeChooser([&mode](QWidget *) { return mode; });
    w->bcmdCtideleteClick();
    EXPECT_EQ(Rows(), 6);
    // The answer "no" to the count leaves every row.
    mode = TfrmCtilogdelete_mode::Current;
    answer = false;
    w->bcmdCtideleteClick();
    EXPECT_EQ(Rows(), 6);
    answer = true;
    w->bcmdCtideleteClick(); // the current row: c4
    EXPECT_EQ(Rows(QStringLiteral("OID = 'c4'")), 0);
    // Marked rows: the two first of the list.
    mode = TfrmCtilogdelete_mode::Marked;
    // Selections left over from the view would be deleted too, so it starts empty. With c4 gone
    // the list is c6, c1, c2, c3; marking rows 0 and 1 removes c6 and c1.
    w->rdgLog->selectionModel()->clearSelection();
    w->rdgLog->selectionModel()->select(w->model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w->rdgLog->selectionModel()->select(w->model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w->bcmdCtideleteClick();
    EXPECT_EQ(Oids({}), QStringList({"c2", "c3", "c5"}));
    // Without the administrator flag: a yes/no and the current row only, its file kept.
    Dm->UserSettings.DUTY = 0;
    WriteRecording(QStringLiteral("kept.wav"));
    Exec(QStringLiteral("UPDATE CTI SET RECFILE = 'kept.wav' WHERE OID = 'c3'"));
    // Searching again gives the window the new RECFILE and makes c3, now the newest, the current
    // row. The file then stays because of the missing flag and not because the window had not read
    // its name.
    w->bcmdSeekClick();
    ASSERT_EQ(w->fqrLog->AsString(QStringLiteral("OID")), QStringLiteral("c3"));
    // The chooser would still answer Marked here, but the question below is the plain yes/no one
    // and a single row goes.
    w->bcmdCtideleteClick();
    EXPECT_EQ(questions.last(), U("삭제한 자료는 다시 복구 할 수 없습니다.\n선택한 자료를 삭제하시겠습니까 ? "));
    EXPECT_EQ(Oids({}), QStringList({"c2", "c5"}));
    EXPECT_TRUE(QFile::exists(QDir(recFolder).filePath("kept.wav")));
    // Without the delete right nothing goes.
    Dm->UserSettings.DELETEOK = 0;
    // The answer is still yes at this point, so the missing right is what keeps the last two rows.
    w->bcmdCtideleteClick();
    EXPECT_EQ(Rows(), 2);
}

TEST_F(CallLogWindowTest, AnEditKeepsWhatTheEngineWroteMeanwhileAndManualRowsCarryTheOffice)
{
    SeedLog();
    auto w = OpenWindow();
    ASSERT_TRUE(w->fqrLog->MoveTo(1)); // c1
    ASSERT_EQ(w->fqrLog->AsString(QStringLiteral("OID")), QStringLiteral("c1"));
    w->dbeDoc->setText(QString());
    // The text is typed key by key because typing is what moves the dataset into the Edit state.
    // The check of the append button shows that no new row can be begun while an edit is open.
    QTest::keyClicks(w->dbeDoc, QStringLiteral("xyz"));
    EXPECT_EQ(w->fqrLog->GetState(), SqlDataSet::State::Edit);
    EXPECT_FALSE(w->bcmdCtiappend->isEnabled());
    // Plays the engine, which writes the end of the call while the user is still editing. The save
    // has to write just the changed fields: putting the whole row back would restore the old end
    // time of 09:02:03.
    Exec(QStringLiteral("UPDATE CTI SET CETIME = '2099-01-01 00:00:00' WHERE OID = 'c1'"));
    w->bcmdCtisaveClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DOC FROM CTI WHERE OID = 'c1'")).toString(), QStringLiteral("xyz"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CETIME FROM CTI WHERE OID = 'c1'")).toString(), QStringLiteral("2099-01-01 00:00:00"));

    // A row made by hand gets its direction, user, office and the user's display name from the
    // program, and its contact link stays empty.
    w->bcmdCtiappendClick();
    QTest::keyClicks(w->dbeDoc, QStringLiteral("visit"));
    w->bcmdCtisaveClick();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT SUBAL, DDNAME, USERID, OFFICEID, ADDROID, DOC FROM CTI WHERE DOC = 'visit'")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), U("일반"));
    EXPECT_EQ(q.value(1).toString(), U("관리자"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("admin"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("HQ"));
    EXPECT_EQ(q.value(4).toString(), QString());
}

TEST_F(CallLogWindowTest, ADanglingContactIsUnlinkedAndANewContactTakesTheCalls)
{
    SeedLog();
    // No ADDR row has this key, so the link leads nowhere. Both rows have the same number, and c5
    // lies outside the listed period.
    Exec(QStringLiteral("UPDATE CTI SET ADDROID = '240101:000000:000001' WHERE OID IN ('c1', 'c5')"));
    QStringList opened;
    RegisterContactEditorOpener([&opened](QWidget *, const QString &oid, const QString &page) {
        opened << oid + u'|' + page;
        return true; // saved
    });
    auto w = OpenWindow();
    ASSERT_TRUE(w->fqrLog->MoveTo(1));
    ASSERT_EQ(w->fqrLog->AsString(QStringLiteral("OID")), QStringLiteral("c1"));
    answer = true;
    // One double click asks once, creates the contact, opens the editor on it and moves the calls.
    // c5 gets the new key although the window does not list it, so the calls are found by number
    // in the database and not in the list. c3 has another number and keeps its link.
    w->rdgLogDblClick();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(U("연결된 고객정보를 찾을 수 없습니다.")));
    // The new contact has the row's name and mobile number, and the calls of that number.
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT OID, NAME, HPHONE, TEL2 FROM ADDR")));
    ASSERT_TRUE(q.next()) << messages.join(u'|').toStdString() << " / " << questions.join(u'|').toStdString();
    const QString oid = q.value(0).toString();
    EXPECT_EQ(q.value(1).toString(), U("김서연"));
    EXPECT_EQ(q.value(2).toString().trimmed(), QStringLiteral("010)1234-5678"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], oid + u'|');
    EXPECT_EQ(CallOwner(QStringLiteral("c1")), oid);
    EXPECT_EQ(CallOwner(QStringLiteral("c5")), oid);
    EXPECT_EQ(CallOwner(QStringLiteral("c3")), QStringLiteral("a2"));

    // A linked contact that exists opens on the call page.
    w->rdgLogDblClick();
    // There was no new search between the two double clicks, so the window's current row must
    // already carry the new link. This time no question is asked and the editor opens on its call
    // page.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], oid + QStringLiteral("|tsCti"));

    // A row without contact and with a short number says so.
    Exec(QStringLiteral("UPDATE CTI SET ADDROID = '', TELNO = '201' WHERE OID = 'c4'"));
    // The search reads the changed number and puts c4, the newest call, back as the current row.
    w->bcmdSeekClick();
    ASSERT_EQ(w->fqrLog->AsString(QStringLiteral("OID")), QStringLiteral("c4"));
    w->rdgLogDblClick();
    EXPECT_EQ(messages.last(), U("연결된 고객 정보가 없습니다."));
}

TEST_F(CallLogWindowTest, ANewContactLeftUnsavedIsTakenAwayAgain)
{
    SeedLog();
    // The contact row is created before the editor opens, since the editor is handed its key. When
    // the opener returns false, that row has to go again, c2 has to stay without a link, and the
    // pending link in Dm has to be empty so that it cannot be applied to a later call.
    RegisterContactEditorOpener([](QWidget *, const QString &, const QString &) { return false; });
    auto w = OpenWindow();
    ASSERT_TRUE(w->fqrLog->MoveTo(2)); // c2, no contact
    answer = true;
    w->rdgLogDblClick();
    EXPECT_EQ(questions.last(), U("고객정보를 찾을 수 없습니다.\n신규 등록 하시겠습니까 ? "));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ADDR")).toInt(), 0);
    EXPECT_EQ(CallOwner(QStringLiteral("c2")), QString());
    EXPECT_TRUE(Dm->PendingCallerLink.OID.isEmpty());
}

TEST_F(CallLogWindowTest, PrintsTheListedRowsWithThePeriod)
{
    SeedLog();
    auto w = OpenWindow();
    QStringList texts;
    // Takes the place of the preview window: the report is run into pages and their texts are
    // gathered, so the test can search for them. old_call is c5's main text and must be missing
    // because that row lies outside the period.
    SetCallReportPreview([&texts](TCallLogReport &report, QWidget *) {
        const report::ReportDocument doc = report.Report().Run();
        for (int p = 0; p < int(doc.pages.size()); ++p)
            texts << doc.Texts(p);
    });
    w->bcmdPrintClick();
    EXPECT_TRUE(texts.contains(U("통화내역")));
    EXPECT_TRUE(texts.contains(QStringLiteral("O'Brien")));
    EXPECT_TRUE(texts.contains(QStringLiteral("62:03")));
    EXPECT_FALSE(texts.contains(QStringLiteral("old_call")));
}

// ------------------------------------------------------------------ statistics

TEST_F(CallLogTest, StatisticsGroupByItemOrderedByCountOrTitle)
{
    SeedLog();
    // The two extra rows raise 수신 to five: c1, c4, c6, h1 and h2. They also bring 이지훈 to four and
    // the group without counsellor to two, c4 and h2.
    Add({"h1", "수신", "통화", "", "1", "", "", "2024-02-03 23:10:00", "", "이지훈", "", "", "", "", "", ""});
    Add({"h2", "수신", "통화", "", "1", "", "", "2024-02-04 07:10:00", "", "", "", "", "", "", "", ""});
    QList<CallStatRow> rows;
    ASSERT_TRUE(RunCallStatistics(db, 5, {}, rows)); // direction
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].title, U("수신"));
    EXPECT_EQ(rows[0].count, 5);
    // Neighbours are compared by count alone, because 걸기, 일반 and 기타 each have one call and the
    // order among equal counts is left open.
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i - 1].count, rows[i].count);
    ASSERT_TRUE(RunCallStatistics(db, 2, {}, rows)); // counsellor, with an empty group
    EXPECT_EQ(rows[0].title, U("이지훈"));
    EXPECT_EQ(rows[0].count, 4);
    bool empty = false;
    for (const CallStatRow &r : rows)
        empty = empty || (r.title.isEmpty() && r.count == 2);
    EXPECT_TRUE(empty);
    // Items of time are ordered by title instead of by count. The titles have two digits, so
    // sorting them as text gives the order of the day: c6 supplies "00" and the calls of c4 and h1
    // supply "23".
    ASSERT_TRUE(RunCallStatistics(db, 8, {}, rows)); // the hour, in order
    QStringList hours;
    for (const CallStatRow &r : rows)
        hours << r.title;
    QStringList sorted = hours;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(hours, sorted);
    EXPECT_EQ(hours.first(), QStringLiteral("00"));
    EXPECT_EQ(hours.last(), QStringLiteral("23"));
    ASSERT_TRUE(RunCallStatistics(db, 9, {}, rows)); // the month
    EXPECT_EQ(rows.first().title, QStringLiteral("2020-05"));
    ASSERT_TRUE(RunCallStatistics(db, 3, {}, rows)); // the trunk, trimmed
    EXPECT_EQ(rows.first().title, QStringLiteral("0701"));
    // The filter narrows the rows counted.
    CallLogSeekFields f;
    // The item 10 groups by day, and the day chosen holds h1 but not h2, which came a day later.
    // One group with one call shows that the criteria reach the statement.
    f.wdates = f.wdatee = QStringLiteral("2024-02-03");
    ASSERT_TRUE(RunCallStatistics(db, 10, CallLogSeekCriteria(f), rows));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].title, QStringLiteral("2024-02-03"));
    EXPECT_EQ(rows[0].count, 1);
}

// Every tick of the count axis stands on a whole number at or above the tallest bar, so the
// "%d" labels say where each line really is.
void ExpectWholeTicks(QChart *chart, int tallest)
{
    QValueAxis *axis = nullptr;
    // Keeps the first value axis among the vertical ones; other kinds of axis give null in the
    // cast and are passed over.
    for (QAbstractAxis *a : chart->axes(Qt::Vertical))
        axis = axis ? axis : qobject_cast<QValueAxis *>(a);
    ASSERT_NE(axis, nullptr);
    EXPECT_GE(axis->max(), tallest);
    // At least two ticks are needed, since the step below divides by their number less one. A
    // range of 0 to 15 with four ticks steps by 5 and passes; with five ticks the step is 3.75 and
    // the second tick fails.
    ASSERT_GE(axis->tickCount(), 2);
    const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
    for (int i = 0; i < axis->tickCount(); ++i) {
        const double tick = axis->min() + i * step;
        EXPECT_DOUBLE_EQ(tick, std::round(tick)) << "tick " << i << " of 0.." << axis->max();
    }
}

TEST_F(CallLogTest, StatisticsCountAxisTicksOnWholeNumbers)
{
    // Thirteen calls in one group are an awkward height: an axis of 0 to 13 with Qt's default of
    // five ticks would step by 3.25, so the chart has to choose its range and ticks together.
    for (int i = 0; i < 13; ++i)
        AddCall(QStringLiteral("t%1").arg(i), "010)1234-5678");
    TfrmListCtiReport w;
    w.resize(1000, 700);
    w.show();
    int tallest = 0;
    for (const CallStatRow &r : w.Rows)
        tallest = std::max(tallest, r.count);
    ASSERT_EQ(tallest, 13);
    ExpectWholeTicks(w.chartView->chart(), tallest);
}

TEST_F(CallLogTest, StatisticsWindowQueriesOnItemAndSearchButNotOnChartKind)
{
    SeedLog();
    TfrmListCtiReport w;
    w.resize(1000, 700);
    w.show();
    // QueryCount tells a new reading of the database from a mere redraw. Opening the window costs
    // one query; changing the chart kind below costs none, as the chart is rebuilt from the rows
    // held.
    EXPECT_EQ(w.QueryCount, 1);
    EXPECT_EQ(w.labFilter->text(), U("검색 조건: 전체 자료"));
    w.tcGraph->setCurrentIndex(2);
    EXPECT_EQ(w.QueryCount, 1);
    ASSERT_TRUE(qobject_cast<QPieSeries *>(w.chartView->chart()->series().value(0)));
    w.cbItem->setCurrentIndex(5);
    EXPECT_EQ(w.QueryCount, 2);
    // A cancelled search leaves chart and filter alone.
    SetCallSeekRunner([](QWidget *, SqlCondition &, QStringList &) { return 0; });
    w.sbSeekClick();
    EXPECT_EQ(w.QueryCount, 2);
    // Stands in for the search dialog: it fills the condition and its description, and the result
    // 1 means confirmed. The cancelled runner before it returned 0, and the window must not use
    // what such a run hands back.
    SetCallSeekRunner([](QWidget *, SqlCondition &c, QStringList &shown) {
        CallLogSeekFields f;
        f.name = U("김서연");
        c = CallLogSeekCriteria(f);
        shown = DescribeSeekFields(f);
        return 1;
    });
    w.sbSeekClick();
    EXPECT_EQ(w.QueryCount, 3);
    EXPECT_EQ(w.labFilter->text(), U("검색 조건: 이름/회사: 김서연"));
    // No dates are filled in, so both 김서연 rows count: c1 under 수신 and c5 under 기타.
    ASSERT_EQ(w.Rows.size(), 2);
    // Confirmed empty criteria count every row again.
    SetCallSeekRunner([](QWidget *, SqlCondition &c, QStringList &shown) {
        c = SqlCondition();
        shown.clear();
        return 1;
    });
    w.sbSeekClick();
    // An empty condition that was confirmed is a real choice and replaces the earlier one. The
    // groups add up to all six seeded calls again.
    int total = 0;
    for (const CallStatRow &r : std::as_const(w.Rows))
        total += r.count;
    EXPECT_EQ(total, 6);
    EXPECT_EQ(w.labFilter->text(), U("검색 조건: 전체 자료"));

    const std::unique_ptr<report::TReport> print =
        MakeCallGraphReport(w.cbItem->currentText(), w.ChartPicture(QSize(400, 300)), w.Rows, U("본사"));
    const report::ReportDocument doc = print->Run();
    ASSERT_EQ(doc.pages.size(), 1u);
    const QStringList texts = doc.Texts(0);
    EXPECT_TRUE(texts.contains(U("통화 수/발신/일반")));
    EXPECT_TRUE(texts.contains(U("수신")));
    EXPECT_TRUE(texts.contains(U("본사")));
    // One call out of four is a quarter, written with one decimal place after the title.
    EXPECT_EQ(TfrmListCtiReport::MarkText(5, U("수신"), 1, 4), U("수신 25.0%"));
}

// ------------------------------------------------------------------ the editor's call page

class EditCtiPageTest : public CallLogTest
{
protected:
    // The contact's mobile number 0101 is too short to be used, while TEL2 holds a full one; a new
    // call row has to fall back on the second. Attaching the contact and showing the page does not
    // load calls yet, which is why the tests call EnterPage themselves.
    void SetUp() override
    {
        CallLogTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE, TEL2, SEX) "
                            "VALUES ('a9', 'kim', 'HQ', ?, ?, '0101', '0234567890', '')"),
             {U("최하나"), U("가온무역")});
        contact = std::make_unique<SqlDataSet>(db, updateDb, QStringLiteral("ADDR"));
        contact->SetSelectSql(QStringLiteral("SELECT * FROM ADDR WHERE OID = 'a9'"));
        ASSERT_TRUE(contact->Open());
        page = std::make_unique<TEditCtiPage>();
        page->AttachContact(contact.get());
        page->resize(900, 500);
        page->show();
    }
    void TearDown() override
    {
        // The page holds a plain pointer to the contact's dataset, so it goes first. The dataset
        // uses the fixture's connections and has to be gone before the base closes down.
        page.reset();
        contact.reset();
        CallLogTest::TearDown();
    }
    std::unique_ptr<SqlDataSet> contact;
    std::unique_ptr<TEditCtiPage> page;
};

TEST_F(EditCtiPageTest, AddsTheFirstManualRowOfAContactWithoutCalls)
{
    ASSERT_TRUE(FindEditorPage(QStringLiteral("tsCti")));
    page->EnterPage();
    EXPECT_EQ(page->fqrCti->RecordCount(), 0);
    // Appending has to work on an empty list, where there is no current row to start from. The
    // checks that follow show that the typed text reaches both the edit box and the dataset's new
    // row.
    page->bcmdCtiappendClick();
    QTest::keyClicks(page->dbeDoc, QStringLiteral("first talk"));
    EXPECT_EQ(page->fqrCti->GetState(), SqlDataSet::State::Insert);
    EXPECT_EQ(page->dbeDoc->text(), QStringLiteral("first talk"));
    EXPECT_EQ(page->fqrCti->AsString(QStringLiteral("DOC")), QStringLiteral("first talk"));
    page->bcmdCtisaveClick();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT SUBAL, NAME, OFFICE, USERID, OFFICEID, ADDROID, TELNO, DDNAME, DOC FROM CTI")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), U("일반"));
    EXPECT_EQ(q.value(1).toString(), U("최하나"));
    EXPECT_EQ(q.value(2).toString(), U("가온무역"));
    // The user and the office are the contact's own, here kim, while the counsellor's name is that
    // of the user logged in. A manual row made in the log window carries admin instead.
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("kim"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("HQ"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("a9"));
    EXPECT_EQ(q.value(6).toString(), FormatPhoneNumber(QStringLiteral("0234567890"), 1)); // HPHONE too short
    EXPECT_EQ(q.value(7).toString(), U("관리자"));
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("first talk"));
    EXPECT_FALSE(q.next());
    EXPECT_EQ(page->fqrCti->RecordCount(), 1);
}

TEST_F(EditCtiPageTest, ListsTheContactsCallsByDirectionAndDeletesTheListedOnes)
{
    SeedLog();
    Exec(QStringLiteral("UPDATE CTI SET ADDROID = 'a9' WHERE OID IN ('c1', 'c2', 'c5')"));
    WriteRecording(QStringLiteral("2024/20240301_101500_1.wav"));
    page->EnterPage();
    // The page has no limit to today: c5 from 2020 is listed with the two calls of today.
    EXPECT_EQ(page->fqrCti->RecordCount(), 3);
    EXPECT_EQ(page->fqrCti->AsString(QStringLiteral("OID")), QStringLiteral("c2")); // the newest
    // setChecked on a button sends no clicked signal, so the rows are loaded by a direct call
    // afterwards.
    page->rgSubal->button(4)->setChecked(true); // "기타"
    page->LoadCallRows();
    EXPECT_EQ(ListedCallOids(*page->fqrCti), QStringList({"c5"}));
    page->rgSubal->button(0)->setChecked(true);
    page->LoadCallRows();
    // A call of the contact logged after the search is not deleted with the listed ones.
    Add({"late", "수신", "", "", "1", "", "", "T 23:00:00", "", "", "", "", "", "", "a9", ""});
    SetDeleteModeChooser([](QWidget *) { return int(TfrmCtilogdelete_mode::Listed); });
    // The chooser says Listed, which means the three rows read before "late" was added. The one
    // row left for the contact is that late call.
    page->bcmdCtideleteClick();
    EXPECT_EQ(Rows(QStringLiteral("ADDROID = 'a9'")), 1);
    EXPECT_FALSE(QFile::exists(QDir(recFolder).filePath("2024/20240301_101500_1.wav")));
    // On a server database only the current row goes, after a yes/no.
    Dm->DatabasePathSettings.clientserver_mode = 1;
    page->LoadCallRows();
    // The reload has made "late" the current row. The chooser would still say Listed, but in this
    // mode the plain yes/no question comes instead.
    page->bcmdCtideleteClick();
    EXPECT_EQ(Rows(QStringLiteral("ADDROID = 'a9'")), 0);
    EXPECT_EQ(questions.last(), U("삭제한 자료는 다시 복구 할 수 없습니다.\n선택한 자료를 삭제하시겠습니까 ? "));
}

// The editor's command bar as the editor hands it over: the page fills its empty frame.
class EditCtiCommandBarTest : public EditCtiPageTest
{
protected:
    // The page gets an empty, hidden panel inside a bar 40 high and puts its buttons there. The
    // bar and the panel belong to the editor widget and are deleted with it, so the plain pointers
    // are valid until TearDown resets it. recording belongs to the telephony subsystem.
    void SetUp() override
    {
        EditCtiPageTest::SetUp();
        editor = std::make_unique<QWidget>();
        bar = new QFrame(editor.get());
        bar->setFixedHeight(40);
        panel = new QFrame(bar);
        panel->hide();
        editor->show();
        page->AttachCommandBar(panel, bar);
        recording = TelephonySubsystem()->Recording();
    }
    void TearDown() override
    {
        // The registered editor window and the server's device kind live outside this fixture.
        // They are put back before the editor is destroyed, so that the recording state is not
        // mirrored into a widget that is gone.
        Forms()->frmEditdata = nullptr;
        SetCtiServerDeviceKind(0);
        editor.reset();
        EditCtiPageTest::TearDown();
    }
    std::unique_ptr<QWidget> editor;
    QFrame *bar = nullptr;
    QFrame *panel = nullptr;
    TCtiRecording *recording = nullptr;
};

TEST_F(EditCtiCommandBarTest, DialButtonAndBarHeightFollowTheDevice)
{
    // With autorun off, nothing is shown and the bar is left alone. A local device of kind 13, 4
    // or 16 shows the dial button and sets 55; kind 7 hides that button and sets 40. With local
    // kind 0 the server's kind decides about the button, and the height stays as it was.
    const struct
    {
        int autorun;
        int kind;
        int server;
        bool panelShown;
        bool dialShown;
        int height; // 47: kept as it was
    } cases[] = {
        {0, 13, 0, false, false, 47}, {1, 13, 0, true, true, 55},  {1, 4, 0, true, true, 55},
        {1, 16, 0, true, true, 55},   {1, 7, 0, true, false, 40},  {1, 0, 16, true, true, 47},
        {1, 0, 2, true, true, 47},    {1, 0, 7, true, false, 47},
    };
    for (const auto &c : cases) {
        Dm->CtiSettings.autorun = c.autorun;
        Dm->CtiSettings.device_offset = c.kind;
        SetCtiServerDeviceKind(c.server);
        // Each case begins at 47, a height the page itself does not set in these cases, so an
        // expected 47 means that the page did not touch the bar.
        bar->setFixedHeight(47);
        page->EditorShown();
        const QString what = QStringLiteral("autorun %1 kind %2 server %3").arg(c.autorun).arg(c.kind).arg(c.server);
        EXPECT_EQ(!panel->isHidden(), c.panelShown) << what.toStdString();
        EXPECT_EQ(!page->sbHangup->isHidden(), c.dialShown) << what.toStdString();
        EXPECT_EQ(bar->height(), c.height) << what.toStdString();
    }
    EXPECT_EQ(page->sbHangup->toolTip(), U("전화걸기"));
    EXPECT_EQ(page->sbRecord->toolTip(), U("녹취"));
    EXPECT_EQ(page->sbStop->toolTip(), U("멈춤"));
}

TEST_F(EditCtiCommandBarTest, RecordingControlsStandAndActAsTheMainWindows)
{
    Dm->CtiSettings.autorun = 1;
    Dm->CtiSettings.device_offset = 13;
    int started = 0;
    // Replaces the real start of a recording with a counter, so the click can be checked without a
    // device.
    recording->startPhoneRecording = [&started] { ++started; };
    // A recording that runs when the editor opens shows at once.
    recording->ShowRecordState(kRecordRecording);
    page->EditorShown();
    EXPECT_FALSE(page->sbStop->isHidden());
    EXPECT_TRUE(page->sbRecord->isHidden());
    EXPECT_FALSE(page->labRec->isHidden());

    // While the editor is open the main window keeps it in step.
    Forms()->frmEditdata = editor.get();
    recording->ShowRecordState(kRecordStopped);
    EXPECT_TRUE(page->sbStop->isHidden());
    EXPECT_FALSE(page->sbRecord->isHidden());
    EXPECT_TRUE(page->labRec->isHidden());
    page->sbRecord->click();
    EXPECT_EQ(started, 1);

    // Stop on an exchange: the main window's stop, the stopped state mirrored, the list reloaded.
    Dm->CtiSettings.device_offset = 16;
    recording->ShowRecordState(kRecordRecording);
    EXPECT_FALSE(page->sbStop->isHidden());
    // EnterPage was not called in this test, so the list is still closed. That makes it a measure:
    // if it is open after the stop, the stop has loaded it.
    EXPECT_FALSE(page->fqrCti->IsActive());
    page->sbStop->click();
    EXPECT_TRUE(page->sbStop->isHidden());
    EXPECT_FALSE(page->sbRecord->isHidden());
    EXPECT_FALSE(recording->ClockRunning());
    EXPECT_TRUE(page->fqrCti->IsActive());
}

// ------------------------------------------------------------------ dial pad

TEST_F(CallLogTest, DialPadCountsDigitsAndDialsOnlyThroughADevice)
{
    struct Case
    {
        const char *text;
        int kind;
        bool dialled;
        const char *telno; // empty: refused
    } cases[] = {
        {"12", 16, false, ""},
        {"휴. 1", 16, false, ""},
        {"a-b-c", 13, false, ""},
        {"123", 16, true, "123"},
        {"201", 13, true, "201"},
        {"휴. 010-1234-5678", 16, true, "010)1234-5678"},
        {"010-1234-5678", 0, false, "010)1234-5678"},
    };
    // The rule counts digits and not characters: "a-b-c" has five characters but no digit, and "휴.
    // 1" has one, so both are refused, while "123" just reaches the minimum of three. With device
    // kind 0 the number is accepted and recorded but not dialled.
    for (const Case &c : cases) {
        Dm->CtiSettings.device_offset = c.kind;
        // The record and the messages are emptied for each case, so a number or warning left by
        // the case before cannot satisfy the checks.
        Dm->OutgoingCallRecord = CurrentCallRecord();
        messages.clear();
        TfrmCtiHangup pad;
        QStringList dialled;
        // Takes the place of the device and notes what it is given. It has to receive bare digits,
        // while the call record gets the formatted number, such as 010)1234-5678.
        pad.dial = [&dialled](const QString &digits) {
            dialled << digits;
            return true;
        };
        pad.cbTel->setEditText(QString::fromUtf8(c.text));
        pad.sbTelClick();
        const bool refused = QString::fromUtf8(c.telno).isEmpty();
        EXPECT_EQ(messages.size(), refused ? 1 : 0) << c.text;
        if (refused) {
            EXPECT_EQ(messages.value(0), U("전화 번호를 다시 확인해 주세요 !  (최소 3자 이상 입력)"));
            EXPECT_EQ(pad.result(), 0);
        }
        EXPECT_EQ(dialled.size(), c.dialled ? 1 : 0) << c.text;
        if (c.dialled) {
            EXPECT_EQ(dialled.value(0), GetDigits(QString::fromUtf8(c.text)));
        }
        if (!refused) {
            EXPECT_EQ(Dm->OutgoingCallRecord.TELNO, QString::fromUtf8(c.telno)) << c.text;
        }
    }
    TfrmCtiHangup pad;
    // Twenty-five presses leave twenty digits: the pad stops taking them at that length and keeps
    // the first ones.
    for (int i = 0; i < 25; ++i)
        pad.sbNum1Click(QStringLiteral("7"));
    EXPECT_EQ(pad.cbTel->currentText(), QString(20, u'7'));
    // The two axes are judged apart. With a width of 280, x = -300 would put the pad wholly
    // outside, so the old x of 100 stays while y moves to 50. In the second call x = -200 leaves
    // part of it visible and is taken, but y = 2 is refused and stays at 100.
    EXPECT_EQ(TfrmCtiHangup::DragTarget(QPoint(100, 100), QPoint(-300, 50), 280, QSize(1000, 800)), QPoint(100, 50));
    EXPECT_EQ(TfrmCtiHangup::DragTarget(QPoint(100, 100), QPoint(-200, 2), 280, QSize(1000, 800)), QPoint(-200, 100));
}

TEST_F(CallLogTest, DialPadThroughTheServiceCarriesTheContact)
{
    Dm->CtiSettings.device_offset = 0;
    CurrentCallRecord prepared;
    prepared.NAME = U("최하나");
    prepared.ADDROID = QStringLiteral("a9");
    // OpenDialPad returns after the pad has closed, so the click is queued beforehand and runs in
    // the pad's own event loop. The index 1 picks the second number of the list, with its prefix,
    // and that is the text the pad must show.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *pad = qobject_cast<TfrmCtiHangup *>(w); pad && pad->isVisible()) {
                EXPECT_EQ(pad->cbTel->currentText(), U("휴. 010-2222-3333"));
                EXPECT_EQ(pad->labName->text(), U("최하나"));
                pad->sbTelClick();
            }
    });
    Telephony().OpenDialPad(nullptr, {QString(), U("휴. 010-2222-3333")}, 1, prepared);
    // The contact's key passes from the prepared record into the outgoing one, and the number is
    // added in its stored form without the 휴 prefix. With device kind 0 this happens although no
    // call is dialled.
    EXPECT_EQ(Dm->OutgoingCallRecord.ADDROID, QStringLiteral("a9"));
    EXPECT_EQ(Dm->OutgoingCallRecord.TELNO, QStringLiteral("010)2222-3333"));
    EXPECT_TRUE(Forms()->frmCtiHangup.isNull());
}

// ------------------------------------------------------------------ pictures

class CallLogScreen : public CallLogWindowTest
{
};

TEST_F(CallLogScreen, CallLogWindow)
{
    // The picture is taken from the seeded rows, and the two name cells are checked first so that
    // an empty or wrongly ordered list cannot pass as a good picture: row 0 is c6 and row 3 is c3.
    SeedLog();
    auto w = OpenWindow();
    EXPECT_EQ(w->model->index(0, 4).data().toString(), QStringLiteral("kim"));
    EXPECT_EQ(w->model->index(3, 4).data().toString(), U("박민수"));
    const QImage shot = SaveScreenshot(w.get(), QStringLiteral("calllog.png"));
    EXPECT_GE(shot.width(), 1000);
}

TEST_F(CallLogScreen, CallStatisticsChart)
{
    SeedLog();
    TfrmListCtiReport w;
    w.resize(1000, 700);
    w.show();
    w.cbItem->setCurrentIndex(5);
    // The four directions 수신, 걸기, 일반 and 기타 give four groups, with 수신 first because three of the
    // six calls belong to it. The chart's title has to follow the chosen item.
    ASSERT_EQ(w.Rows.size(), 4);
    EXPECT_EQ(w.Rows[0].title, U("수신"));
    EXPECT_EQ(w.chartView->chart()->title(), U("통화 수/발신/일반"));
    const QImage shot = SaveScreenshot(&w, QStringLiteral("callstatistics.png"));
    EXPECT_GE(shot.width(), 900);
}

} // namespace
