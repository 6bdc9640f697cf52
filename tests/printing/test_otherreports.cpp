// The reports of the other windows on fixture records: cash book sums and pages, the month
// calendar's cells, the day list with its memo, the contact memo, call log and work log.
#include "printing/Unprnother.h"

#include "printing/Unprncards.h"

#include "PdfFixture.h"
#include "PrintFixture.h"
#include "DesktopFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

using namespace report;

namespace {
// The sums expected further down are worked out from these five rows, so changing an amount here
// means recomputing them. Rows stay in date order, three for January and two for February, and the
// last one carries both an incoming and an outgoing amount.
std::vector<CashRecord> CashRows()
{
    // The kind of entry follows from the first character of the incoming amount: "0" makes it 출금,
    // anything else 입금. The 판매 row with 5000 in and 300 out therefore counts as 입금.
    auto row = [](const char *ym, const char *day, const char *in, const char *out, const char *doc) {
        CashRecord r;
        r.Yearmonth = QString::fromLatin1(ym);
        r.INOUTDAY = QString::fromLatin1(day);
        r.INOUT = U8(*in != '0' ? "입금" : "출금");
        r.CASHITEM = U8("사무용품");
        r.DOC = U8(doc);
        r.INMONEY = QString::fromLatin1(in);
        r.OUTMONEY = QString::fromLatin1(out);
        r.CASH = U8("현금");
        r.NAME = U8("홍길동");
        r.OFFICE = U8("대한상사");
        return r;
    };
    // The amount 1200.9 is there for its fraction: January has to come to 11,200, so the .9 is
    // dropped and not rounded up to 11,201.
    return {row("2024-01", "2024-01-03", "10000", "0", "볼펜"), row("2024-01", "2024-01-09", "0", "2500", "종이"),
            row("2024-01", "2024-01-20", "1200.9", "0", "환불"), row("2024-02", "2024-02-01", "0", "700", "토너"),
            row("2024-02", "2024-02-11", "5000", "300", "판매")};
}

// GoogleTest builds a new fixture for every test, so setup entries and PDFs written by one test do
// not reach the next.
class OtherReports : public ::testing::Test
{
protected:
    TempProgramFolder folder;
    QTemporaryDir dir;
};
} // namespace

TEST_F(OtherReports, CashBookMonthlySumsResetPerMonthAndOnEveryRun)
{
    CashPrintOptions o;
    o.monthlySums = true;
    o.fromDay = QStringLiteral("2024-01-01");
    o.toDay = QStringLiteral("2024-02-29");
    // The grand totals go in as finished text. They agree with the rows: 10000 + 1200 + 5000 =
    // 16,200 in, 2500 + 700 + 300 = 3,500 out, and 12,700 left.
    o.totalIn = QStringLiteral("16,200");
    o.totalOut = QStringLiteral("3,500");
    o.balance = QStringLiteral("12,700");
    TCashReport cash(CashRows(), o);
    // The same report object runs twice, because sums carried over from the first run would show
    // only in the second.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const ReportDocument doc = cash.Report().Run();
        ASSERT_EQ(doc.pages.size(), 1u);
        const QStringList t = doc.Texts(0);
        // January: 10000 + 0 + 1200 in, 2500 out; February: 5000 in, 1000 out.
        const int jan = t.indexOf(U8("월별 합계"));
        // Searching from both ends finds the first and the last sum line. With a single sum line
        // both indexes would be equal and the ASSERT_GT below would stop the test.
        const int feb = t.lastIndexOf(U8("월별 합계"));
        ASSERT_GE(jan, 0);
        ASSERT_GT(feb, jan);
        // The three texts after the label are in, out and balance, here 11,200 - 2,500 = 8,700, so
        // this also fixes the order in which the sum line places its items. January left standing
        // in February's sum would turn the 5,000 below into 16,200.
        EXPECT_EQ(t.mid(jan + 1, 3), (QStringList{"11,200", "2,500", "8,700"}));
        EXPECT_EQ(t.mid(feb + 1, 3), (QStringList{"5,000", "1,000", "4,000"}));
        EXPECT_TRUE(t.contains(U8("출력구간: 2024-01-01 부터 2024-02-29 까지")));
        EXPECT_TRUE(t.contains(U8("전체 합계")));
        EXPECT_TRUE(t.contains(QStringLiteral("16,200")));
        // An amount of "0" prints empty; the row numbers run on over the months.
        EXPECT_FALSE(t.contains(QStringLiteral("0")));
        // The list is searched for a whole entry, so "5,000" does not count as a match. Numbering
        // that began again in February would stop at 3 and never reach 5.
        EXPECT_TRUE(t.contains(QStringLiteral("5")));
    }
}

TEST_F(OtherReports, CashBookWithoutMonthlySumsAndWithNewPages)
{
    CashPrintOptions o;
    o.totalIn = QStringLiteral("16,200");
    TCashReport plain(CashRows(), o);
    const ReportDocument doc = plain.Report().Run();
    // monthlySums was not touched above, so this also holds its default to off.
    EXPECT_FALSE(doc.Texts(0).contains(U8("월별 합계")));
    EXPECT_TRUE(doc.Texts(0).contains(U8("전체 합계")));

    o.newPagePerMonth = true;
    o.monthlySums = true;
    TCashReport paged(CashRows(), o);
    const QString pdf = dir.filePath(QStringLiteral("cash.pdf"));
    ASSERT_TRUE(paged.Report().WritePdf(pdf));
    const QStringList pages = PdfPageTexts(pdf);
    // An assertion and not an expectation, since the checks below index both pages.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(PdfHas(pages[0], U8("볼펜")));
    // 토너 is February's first row. Its absence here shows that the page breaks between the months
    // and not merely where the paper is full.
    EXPECT_FALSE(PdfHas(pages[0], U8("토너")));
    EXPECT_TRUE(PdfHas(pages[1], QStringLiteral("2024-02")));
    // The heading has to be repeated on the second month's page.
    EXPECT_TRUE(PdfHas(pages[1], U8("입/출금 원장 리스트"))) << pages[1].toStdString();
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    // A4 landscape in points: 297 mm / 25.4 * 72 is about 842, and 210 mm gives about 595.
    EXPECT_TRUE(info.contains(QLatin1String("842 x 595"))) << info.toStdString();
}

TEST(MonthCells, ColoursByWeekdayRowKindAndText)
{
    struct Case
    {
        // Weekday 0 is Sunday and 6 is Saturday. In these cases tags from 1000 up stand for rows
        // of day numbers and small tags for rows of entries, which get a paler fill on weekends
        // and black text.
        int weekday, tag;
        const char *text;
        QColor fill, textColour;
        bool bold, draw;
    } cases[] = {
        {0, 1000, "", Qt::white, Qt::black, true, false}, // an empty Sunday is white even on a day row
        {0, 1000, "7", QColor(255, 208, 208), Qt::red, true, true},
        {0, 1, "생일", QColor(255, 230, 230), Qt::black, false, true},
        {6, 1003, "13", QColor(211, 209, 254), Qt::blue, true, true},
        {6, 2, "결혼", QColor(227, 226, 254), Qt::black, false, true},
        {3, 1001, "10", QColor(233, 226, 201), Qt::black, true, true},
        {3, 5, "회의", Qt::white, Qt::black, false, true},
        {3, 5, "", Qt::white, Qt::black, false, false},
    };
    for (const Case &c : cases) {
        // The loop checks all cases on the same lines, so the trace is what tells which case
        // failed.
        SCOPED_TRACE(testing::Message() << c.weekday << "/" << c.tag << "/" << c.text);
        const MonthCellStyle s = MonthCellStyleFor(c.weekday, c.tag, U8(c.text));
        EXPECT_EQ(s.fill, c.fill);
        EXPECT_EQ(s.text, c.textColour);
        EXPECT_EQ(s.bold, c.bold);
        // The size has no column of its own: bold day rows use 9 points, the others 8. The empty
        // Sunday keeps the bold 9 points although none of its text is drawn.
        EXPECT_EQ(s.pointSize, c.bold ? 9 : 8);
        EXPECT_EQ(s.drawText, c.draw);
    }
}

TEST_F(OtherReports, MonthCalendarIsLandscapeWithSevenCellsARow)
{
    MonthRow days;
    days.tag = 1000;
    days.cells = {"1", "2", "3", "4", "5", "6", "7"};
    MonthRow events;
    // Two of the seven cells are filled, which gives the count at the end: 1 title, 7 weekday
    // names, 7 day numbers and 2 entries make 17 texts.
    events.cells[0] = U8("홍길동 생일");
    events.cells[6] = U8("결혼기념일");
    TMonthReport month(QStringLiteral("2024"), QStringLiteral("5"), {days, events});
    const ReportDocument doc = month.Report().Run();
    const QStringList t = doc.Texts(0);
    // The title has to be the first text placed on the page, not just present.
    EXPECT_EQ(t.first(), U8("2024年 5月"));
    EXPECT_TRUE(t.contains(U8("日 요일")));
    EXPECT_TRUE(t.contains(U8("土 요일")));
    EXPECT_TRUE(t.contains(U8("홍길동 생일")));
    EXPECT_EQ(doc.orientation, QPageLayout::Landscape);
    // Empty cells add no text.
    EXPECT_EQ(t.size(), 1 + 7 + 7 + 2);
}

TEST_F(OtherReports, DayListPrintsAppointmentsAndTheMemoOverPages)
{
    // The setup entry is written before the report is made; its text is looked for on the first
    // page below.
    WritePrnSetup(folder, {QStringLiteral("mode0_prn_bottom_txt=우리 사무소")});
    std::vector<DailyRecord> rows;
    // Sixty entries are enough to run over one page. The times go from 08:00 to 17:00 and start
    // over (i = 12 gives 10:00), so it is the number in the text that identifies an entry.
    for (int i = 0; i < 60; ++i)
        rows.push_back({QStringLiteral("%1:00").arg(8 + i % 10, 2, 10, QLatin1Char('0')), U8("회의 %1").arg(i + 1)});
    // The header names no code page, yet the four escaped bytes must come out as the two syllables
    // 메모. The blank after a control word only ends it and is not text, so the first line reads "메모
    // bold".
    auto memo = StoredRichText(QStringLiteral("{\\rtf1\\ansi \\'b8\\'de\\'b8\\'f0 \\b bold\\b0\\par next}"), QString(), 9);
    TDailyReport day(QStringLiteral("2024"), QStringLiteral("05"), QStringLiteral("07"), rows, memo);
    const QString pdf = dir.filePath(QStringLiteral("day.pdf"));
    ASSERT_TRUE(day.Report().WritePdf(pdf));
    const QStringList pages = PdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(PdfHas(pages[0], U8("일자: 2024년 05월 07일"))) << pages[0].toStdString() << pages[1].toStdString();
    EXPECT_TRUE(PdfHas(pages[0], U8("우리 사무소")));
    // The last entry and the memo share the second page: the memo follows the list and does not
    // start a page of its own.
    EXPECT_TRUE(PdfHas(pages[1], U8("회의 60")));
    EXPECT_TRUE(PdfHas(pages[1], U8("메모 bold")));
    EXPECT_TRUE(PdfHas(pages[1], QStringLiteral("next")));
    EXPECT_TRUE(PdfHas(pages[1], QStringLiteral("Page 2")));
}

TEST(RtfText, EscapesGroupsAndUnicode)
{
    const std::pair<const char *, const char *> cases[] = {
        {"{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fnil Gulim;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0 \\'c8\\'ab\\'b1\\'e6\\'b5\\'bf}",
         "홍길동"},
        {"{\\rtf1 a\\par b\\tab c}", "a\nb\tc"},
        {"{\\rtf1 {\\*\\generator Riched20;}x\\{y\\}}", "x{y}"},
        {"{\\rtf1\\uc1 \\u54861?\\u44600?}", "홍길"},
    };
    for (const auto &[rtf, text] : cases)
        EXPECT_EQ(RtfPlainText(QByteArray(rtf)), U8(text)) << rtf;
}

TEST_F(OtherReports, MemoCallLogAndWorkLog)
{
    QTextDocument memoDoc;
    memoDoc.setPlainText(U8("첫째 줄\n둘째 줄"));
    // The report takes shared ownership of its document. memoDoc lives on the stack and must not
    // be deleted through a shared_ptr, so a heap clone is handed over.
    auto memo = std::shared_ptr<QTextDocument>(memoDoc.clone());
    TMemoReport m(U8("홍길동"), U8("대한상사"), memo);
    QStringList t = m.Report().Run().Texts(0);
    EXPECT_TRUE(t.contains(U8("메모사항")));
    EXPECT_TRUE(t.contains(U8("이름 : 홍길동")));
    EXPECT_TRUE(t.contains(U8("소속 : 대한상사")));
    // A match on a whole entry again: the memo's second line has to be a text item by itself.
    EXPECT_TRUE(t.contains(U8("둘째 줄")));

    // Without any calls the title, the column heads and the period must still be printed.
    TCallLogReport empty(QStringLiteral("2024-05-01 00:00:00"), QStringLiteral("2024-05-31 23:59:59"), {});
    t = empty.Report().Run().Texts(0);
    EXPECT_TRUE(t.contains(U8("통화내역")));
    EXPECT_TRUE(t.contains(U8("[전화번호]")));
    EXPECT_TRUE(t.contains(U8("Pemberlyn 고객 (상세정보)")));
    EXPECT_TRUE(t.contains(U8("기간: 2024-05-01 00:00:00 부터 2024-05-31 23:59:59 까지")));

    // The call log takes entry 0's margins at every run.
    WritePrnSetup(folder, {QStringLiteral("mode0_pg_left=30")});
    // Built after the setup entry was written. The first column starts at the left margin, so the
    // position of 수신 shows whether the 30 mm were taken.
    TCallLogReport calls({}, {}, {{U8("수신"), QStringLiteral("010-1"), U8("홍길동"), {}, {}, QStringLiteral("00:01:05"), U8("문의")}});
    const ReportDocument doc = calls.Report().Run();
    EXPECT_EQ(doc.orientation, QPageLayout::Landscape);
    const auto all = AllTexts(doc);
    EXPECT_NEAR(Placed(all, U8("수신"))->rect.left(), MmToPx(30), 0.01);

    // Makes a new document per call, so no two work log entries share one.
    auto rich = [](const char *html) {
        auto d = std::make_shared<QTextDocument>();
        d->setHtml(U8(html));
        return d;
    };
    std::vector<WorkLogRecord> work;
    // Entries 0 to 2 belong to 김대리 and 3 to 5 to 이과장, and five paragraphs apiece push the log past
    // one page. The last field is null, so entries lacking that document have to print too.
    for (int i = 0; i < 6; ++i)
        work.push_back({i < 3 ? U8("김대리") : U8("이과장"), U8("업무 %1").arg(i), QStringLiteral("2024-05-0%1").arg(i + 1),
                        rich("<p>오늘 한 일</p><p>둘</p><p>셋</p><p>넷</p><p>다섯</p>"), rich("<p>내일</p>"), nullptr});
    TWorkLogReport log(work);
    const ReportDocument wl = log.Report().Run();
    ASSERT_GE(wl.pages.size(), 2u);
    EXPECT_TRUE(wl.Texts(0).contains(U8("김대리")));
    EXPECT_TRUE(wl.Texts(0).contains(U8("< 업 무 일 지 >")));
    // A later page names the author of its own first entry.
    const QStringList last = wl.Texts(int(wl.pages.size()) - 1);
    EXPECT_TRUE(last.contains(U8("이과장")));
}

// A day memo of two lines in the month print shows both lines whole in its cell.
TEST_F(OtherReports, MonthCellOfTwoLinesShowsBothLines)
{
    MonthRow days;
    days.tag = 1000;
    // The month starts in the third column. The memo and the row after it use that same column, so
    // the three words compared below stand one under the other.
    days.cells = {"", "", "1", "2", "3", "4", "5"};
    MonthRow memo;
    memo.tag = 1;
    memo.cells = {"", "", U8("첫째 줄 메모\n둘째 줄 메모"), "", U8("한 줄"), "", ""};
    MonthRow next;
    next.tag = 2;
    next.cells = {"", "", U8("다음 행"), "", "", "", ""};
    TMonthReport month(QStringLiteral("2024"), QStringLiteral("5"), {days, memo, next});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("month.pdf"));
    ASSERT_TRUE(month.Report().WritePdf(pdf));
    const auto words = PdfWords(pdf);
    const PdfWord *first = FindWord(words, U8("첫째"));
    const PdfWord *second = FindWord(words, U8("둘째"));
    const PdfWord *below = FindWord(words, U8("다음"));
    // The pointers are checked together before the comparisons read through them.
    ASSERT_TRUE(first && second && below);
    // Positions grow downwards on the page. One unit of slack lets the boxes of neighbouring lines
    // touch or overlap slightly.
    EXPECT_LT(first->yMax, second->yMin + 1); // one under the other, not drawn over each other
    EXPECT_LT(second->yMax, below->yMin);     // the next row starts under the second line
    // Each line inside its own cell's row: the cells' rules are read back from the model.
    const ReportDocument doc = month.Report().Run();
    // Starts as false, so a memo text missing from the model fails the test as well.
    bool memoInside = false;
    for (const ReportItem &item : doc.pages[0].items)
        if (item.kind == ItemKind::Text && item.text.contains(U8("둘째"))) {
            const QFontMetricsF fm(item.font);
            // The item's rectangle must hold two full line heights of its own font; a row sized
            // for one line would fall short.
            memoInside = item.rect.height() >= 2 * fm.height();
        }
    EXPECT_TRUE(memoInside);
}

// Whatever a report's title holds, the print dialog proposes one plain file in the home
// folder, and a PDF written there is that file.
TEST(ReportFileName, TitlesBecomePlainFileNames)
{
    // Separators and other characters unfit for a file name become underscores, and dots and
    // blanks at the ends go. "../../etc/passwd" first turns into ".._.._etc_passwd" and then loses
    // its leading dots. When nothing remains, as with "..", the name is "print".
    struct Case
    {
        const char *title;
        const char *name;
    } cases[] = {
        {"월간 생일/결혼기념일 프린트", "월간 생일_결혼기념일 프린트"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"..", "print"},
        {"", "print"},
        {" .hidden", "hidden"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {"줄\n바꿈\t탭", "줄_바꿈_탭"},
        {"끝점.", "끝점"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileNameOfTitle(U8(c.title)), U8(c.name)) << c.title;
    // A long title is cut on a character boundary to at most 200 bytes.
    const QString longName = FileNameOfTitle(QString(300, QChar(0xD55C)));
    EXPECT_LE(longName.toUtf8().size(), 200);
    EXPECT_EQ(longName, QString(66, QChar(0xD55C)));
}

// Printing the month to a file from its preview, on an X server as at an office desk (the
// print dialog proposes a file name only there): the name offered is one plain file in the
// folder the user works in, the print is accepted at once, and the file written is the month.
// The test runs itself again as a child on its own Xvfb, since this process draws offscreen.
TEST_F(OtherReports, PrintingTheMonthToAFileOffersAPlainFileInTheFolderAndWritesIt)
{
    // Only the child started at the end of this test has the variable set. It runs this block,
    // while the parent skips to the code below it.
    if (qEnvironmentVariableIsSet("TARNWICK_PRINT_ON_X")) {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The parent starts the child in its work folder, so the current path is that folder. The
        // slash in the report's title has become an underscore.
        const QString expected = QDir::currentPath() + U8("/월간 생일_결혼기념일 프린트.pdf");
        MonthRow days;
        days.tag = 1000;
        days.cells = {"", "", "1", "2", "3", "4", "5"};
        MonthRow memo;
        memo.tag = 1;
        memo.cells = {"", "", U8("거래처 방문"), "", "", "", ""};
        TMonthReport month(QStringLiteral("2024"), QStringLiteral("5"), {days, memo});

        QString offered;
        QStringList warnings;
        // The driver ticks again while a dialog is still open, so these flags keep it from
        // pressing the same button twice.
        bool printClicked = false, okClicked = false;
        QElapsedTimer clock;
        clock.start();
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                if (auto *box = qobject_cast<QMessageBox *>(w)) {
                    // Message boxes are recorded and dismissed, so an unexpected one cannot block
                    // the run but still fails the check on warnings afterwards.
                    warnings << box->text();
                    box->reject();
                } else if (auto *dialog = qobject_cast<QPrintDialog *>(w)) {
                    // The fields are found by the object names inside Qt's own print dialog. If
                    // one is missing the tick passes over the dialog, and the time limit below
                    // ends the run.
                    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
                    auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
                    auto *buttons = dialog->findChild<QDialogButtonBox *>();
                    if (okClicked || !name || !printers || !buttons)
                        continue;
                    printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
                    // Read after the printer is switched, since the name on offer belongs to
                    // printing to a file.
                    offered = name->text();
                    okClicked = true;
                    // Queued: the click runs dialogs of its own, and the driver must go on meanwhile.
                    QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), [b = buttons->button(QDialogButtonBox::Ok)] {
                        QTest::mouseClick(b, Qt::LeftButton);
                    }, Qt::QueuedConnection);
                } else if (qobject_cast<QPrintPreviewDialog *>(w) && !printClicked) {
                    // Looked up in Qt's own translation context, so the action is found in any
                    // interface language. The & marking the shortcut key is removed before
                    // comparing.
                    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
                    for (QAction *action : w->findChildren<QAction *>())
                        if (action->text().remove(QLatin1Char('&')) == print) {
                            printClicked = true;
                            // Queued like the click on OK: triggering it directly would keep this
                            // callback busy while the print dialog is open, and that dialog is
                            // served by this same callback.
                            QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
                            break;
                        }
                }
            }
            // A dialog left open (the name refused) ends the test instead of hanging it.
            if (clock.elapsed() > 30000)
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                        d->reject();
        });
        // Started before Preview, which returns only once the preview has closed; the timer fires
        // inside the dialogs' event loops.
        driver.start(100);
        month.Report().Preview(nullptr);
        driver.stop();

        EXPECT_TRUE(printClicked);
        EXPECT_EQ(offered, expected);
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
        const QFileInfo written(expected);
        ASSERT_TRUE(written.isFile()) << "nothing written as " << expected.toStdString();
        // The folder was empty at the start, so the PDF has to be its only entry. Hidden files are
        // not listed without QDir::Hidden.
        EXPECT_EQ(QDir(QDir::currentPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{written.fileName()});
        const QString text = PdfText(expected);
        EXPECT_TRUE(PdfHas(text, U8("2024年 5月"))) << text.toStdString();
        EXPECT_TRUE(PdfHas(text, U8("거래처 방문"))) << text.toStdString();
        // Without this return the child would go on to start a child of its own.
        return;
    }
    // A home of its own, and the user at work in a folder of it.
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString work = home + U8("/문서");
    ASSERT_TRUE(QDir().mkpath(work));
    // The name must match this test's suite and name exactly. After a rename the child would find
    // no test to run.
    const TestOnXvfb run = RunTestOnXvfb(
        QStringLiteral("OtherReports.PrintingTheMonthToAFileOffersAPlainFileInTheFolderAndWritesIt"),
        {{QStringLiteral("HOME"), home}, {QStringLiteral("TARNWICK_PRINT_ON_X"), QStringLiteral("1")}}, 120000, work);
    // A reason for skipping skips this test too, so it does not count as a failure.
    if (!run.skipped.isEmpty())
        GTEST_SKIP() << run.skipped.toStdString();
    ASSERT_TRUE(run.failed.isEmpty()) << run.failed.toStdString() << "\n" << run.output.constData();
    EXPECT_EQ(run.exitCode, 0) << run.output.constData();
    // The exit code is not enough: GoogleTest also returns 0 when its filter matches nothing. This
    // line shows that one test did run and pass.
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.constData();
}
