// The spreadsheet export: the worksheet byte for byte and read back by a real spreadsheet
// reader, the HTML table line for line, both from a grid over a real database; the dialog's
// folder rule, the row limit of the worksheet and the failure message.
#include "TestSupport.h"
#include "DesktopFixture.h"
#include "SheetReaders.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/text/Uncodec.h"
#include "core/ui/Undatatoexcel.h"
#include "core/ui/Unmessage.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

namespace {

QString K(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The worksheet's records, written out independently of the writer.
QByteArray Word(int v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF));
}
QByteArray Label(int row, int column, const QByteArray &cp949)
{
    return Word(0x0204) + Word(cp949.size() + 8) + Word(row) + Word(column) + Word(0) + Word(cp949.size()) + cp949;
}
const QByteArray kBof = Word(0x0809) + Word(8) + Word(0) + Word(0x10) + Word(0) + Word(0);
const QByteArray kCodePage = Word(0x0042) + Word(2) + Word(949);
const QByteArray kEof = Word(0x000A) + Word(0);

// 249 ASCII bytes and then a Korean syllable: the syllable's lead byte is byte 250.
QString LeadByteAt250()
{
    return QString(249, u'x') + K("가나");
}

class ExcelExportTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Exec("INSERT INTO ADDR (OID, NAME, OFFICE, EXT1M, CASHPOINT, MEMO) VALUES (?, ?, ?, ?, ?, ?)",
             {"000001", K("홍길동똠"), K("A&B <본점>"), 42, 1.5, LeadByteAt250()});
        Exec("INSERT INTO ADDR (OID, NAME, OFFICE, EXT1M, CASHPOINT, MEMO) VALUES (?, ?, ?, ?, ?, ?)",
             {"000002", K("김민"), QString(""), QVariant(), QVariant(), QString(250, u'y')});
        dataSet = std::make_unique<SqlDataSet>(db, updateDb, "ADDR");
        dataSet->SetSelectSql("SELECT * FROM ADDR WHERE OID >= ? ORDER BY OID", {"000000"});
        ASSERT_TRUE(dataSet->Open());
        model = std::make_unique<DataSetModel>(dataSet.get());
        // A column without a field stands before the others: the captions must still line
        // up with the field names.
        model->SetColumns({{"", K("표시")}, {"NAME", K("이름")}, {"OFFICE", K("회사")}, {"EXT1M", K("금액")},
                           {"CASHPOINT", K("점수")}, {"MEMO", K("메모")}});
        grid.setModel(model.get());
    }

    void TearDown() override
    {
        grid.setModel(nullptr);
        model.reset();
        dataSet.reset();
        DatabaseTest::TearDown();
    }

    QByteArray Biff(const ExcelExportOptions &options)
    {
        auto source = ExcelSourceOfGrid(&grid);
        EXPECT_TRUE(source);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QString error;
        EXPECT_TRUE(ExcelBiffFile(out, *source, options, &error)) << error.toStdString();
        return out.data();
    }

    QStringList Html(const ExcelExportOptions &options)
    {
        auto source = ExcelSourceOfGrid(&grid);
        EXPECT_TRUE(source);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(ExcelHtmlFile(out, *source, options));
        const QByteArray bytes = out.data();
        EXPECT_FALSE(bytes.contains('\r'));
        EXPECT_TRUE(bytes.endsWith('\n'));
        QStringList lines = FromCp949(bytes).split(u'\n');
        lines.removeLast();
        return lines;
    }

    std::unique_ptr<SqlDataSet> dataSet;
    std::unique_ptr<DataSetModel> model;
    QTableView grid;
};

TEST_F(ExcelExportTest, WorksheetByteForByteForTheContactList)
{
    ExcelExportOptions options;
    options.title = K("주소 리스트");
    options.titleRow = true;
    options.memo = true;
    QByteArray expected = kBof + kCodePage;
    const QStringList fields{"NAME", "OFFICE", "EXT1M", "CASHPOINT", "MEMO"};
    const QStringList captions{K("이름"), K("회사"), K("금액"), K("점수"), K("메모")};
    for (int c = 0; c < 5; ++c)
        expected += Label(0, c, fields[c].toLatin1());
    expected += Label(0, 5, "OID");
    for (int c = 0; c < 5; ++c)
        expected += Label(1, c, ToCp949(captions[c]));
    expected += Label(1, 5, "OID");
    // Row 2: Korean text with an extension syllable, an integer, a float in the general
    // format, and a memo of 251 bytes whose 250th byte starts a syllable: 249 bytes kept.
    expected += Label(2, 0, ToCp949(K("홍길동똠"))) + Label(2, 1, ToCp949(K("A&B <본점>"))) + Label(2, 2, "42")
                + Label(2, 3, "1.5") + Label(2, 4, QByteArray(249, 'x')) + Label(2, 5, "000001");
    // Row 3: empty texts and NULL numbers; a memo of exactly 250 bytes is kept whole.
    expected += Label(3, 0, ToCp949(K("김민"))) + Label(3, 1, "") + Label(3, 2, "0") + Label(3, 3, "0")
                + Label(3, 4, QByteArray(250, 'y')) + Label(3, 5, "000002");
    expected += kEof;
    EXPECT_EQ(Biff(options).toHex(' '), expected.toHex(' '));
}

TEST_F(ExcelExportTest, WorksheetWithoutMemoOptionKeepsTheColumnAsAMark)
{
    ExcelExportOptions options;
    options.title = K("입출금 원장 리스트");
    const QByteArray bytes = Biff(options);
    EXPECT_TRUE(bytes.contains(Label(1, 4, ToCp949(K("<메모>")))));
    EXPECT_TRUE(bytes.contains(Label(2, 4, ToCp949(K("<메모>")))));
    EXPECT_FALSE(bytes.contains("OID")) << "only the contact list gets the OID column";
}

TEST_F(ExcelExportTest, WorksheetReadsBackInASpreadsheetReader)
{
    if (!XlrdInstalled())
        GTEST_SKIP() << "python3-xlrd is not installed";
    ExcelExportOptions options;
    options.title = K("주소 리스트");
    options.memo = true;
    const QString path = folder->File("sheet.xls");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    auto source = ExcelSourceOfGrid(&grid);
    ASSERT_TRUE(ExcelBiffFile(file, *source, options));
    file.close();

    QString error;
    QStringList rows;
    for (const QStringList &cells : XlrdCells(path, &error))
        rows << cells.join(u'\t');
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], "NAME\tOFFICE\tEXT1M\tCASHPOINT\tMEMO\tOID");
    EXPECT_EQ(rows[1], K("홍길동똠\tA&B <본점>\t42\t1.5\t") + QString(249, u'x') + "\t000001");
    EXPECT_EQ(rows[2], K("김민\t\t0\t0\t") + QString(250, u'y') + "\t000002");
}

// Both files, made by clicking OK in the export dialog, read back by LibreOffice in a
// locale that knows nothing of Korean: the worksheet by its code-page record, the HTML
// page by its charset and its numeric references.
TEST_F(ExcelExportTest, LibreOfficeReadsTheKoreanOfBothFiles)
{
    if (!LibreOfficeInstalled())
        GTEST_SKIP() << "LibreOffice is not installed";
    Exec("UPDATE ADDR SET OFFICE = ? WHERE OID = ?", {K("똠방각하 상사"), "000001"});
    ASSERT_TRUE(dataSet->Refresh());
    SetMessageSink([](const QString &) {});
    TfrmDataToExcel::SetFileOpener([](const QString &) { return true; });
    TfrmDataToExcel::SetFolderChooser([&](QWidget *, const QString &) { return folder->Path(); });
    struct Case
    {
        const char *what;
        bool html;
        const char *file, *infilter;
    } cases[] = {{"worksheet", false, "excel_temp.xls", ""}, {"html page", true, "excel_temp.htm", "HTML (StarCalc)"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TfrmDataToExcel dialog;
        dialog.SourceGrid = &grid;
        dialog.SetTitle(K("주소 리스트"));
        (c.html ? dialog.rbHtml : dialog.rbExcel)->setChecked(true);
        QTest::mouseClick(dialog.sbPhoto_path_option, Qt::LeftButton);
        QTest::mouseClick(dialog.bcmdOk, Qt::LeftButton);
        ASSERT_TRUE(QFile::exists(folder->File(c.file)));
        const QList<QStringList> rows = LibreOfficeCells(folder->File(c.file), c.infilter, folder->Path());
        ASSERT_GE(rows.size(), 2);
        EXPECT_EQ(rows[1].value(0), K("홍길동똠"));
        EXPECT_EQ(rows[1].value(1), K("똠방각하 상사"));
        EXPECT_EQ(rows[2].value(0), K("김민"));
    }
    TfrmDataToExcel::SetFileOpener({});
    TfrmDataToExcel::SetFolderChooser({});
    SetMessageSink({});
}

TEST_F(ExcelExportTest, HtmlTableLineForLine)
{
    ExcelExportOptions options;
    options.title = K("입출금 원장 리스트");
    options.titleRow = true;
    const QStringList expected{
        "<html>",
        "<head> ",
        "<meta http-equiv=\"content-type\" content=\"text/html; charset=euc-kr\"> ",
        K("<title>입출금 원장 리스트</title>"),
        K("<meta name=\"generator\" content=\"(주)Pemberlyn\"> "),
        "</head>",
        "<body>",
        K("<table  bgcolor='white' border='1' cellspacing='1' cellpadding='1' align='left' style='font-family:굴림; font-size:13px;' >"),
        "<tr bgcolor='#00D8E9EC'>",
        K("<td align='Center'><font face = '굴림' size=2.5>입출금 원장 리스트</font></td>"),
        "</tr>",
        "<tr bgcolor='yellow'>",
        "<td align='Center'>NAME</td>",
        "<td align='Center'>OFFICE</td>",
        "<td align='Center'>EXT1M</td>",
        "<td align='Center'>CASHPOINT</td>",
        "</tr>",
        "<tr bgcolor='yellow'>",
        K("<td align='Center'>이름</td>"),
        K("<td align='Center'>회사</td>"),
        K("<td align='Center'>금액</td>"),
        K("<td align='Center'>점수</td>"),
        "</tr>",
        "<tr>",
        // A syllable outside the basic Korean standard cannot be told in euc-kr.
        K("<td>홍길동&#46624;</td>"),
        // Numbers follow without a line break of their own; the memo is left out.
        K("<td>A&amp;B &lt;본점&gt;</td>"),
        "<td align='right'>42</td><td align='right'>1.500000</td></tr>",
        "<tr>",
        K("<td>김민</td>"),
        "<td></td>",
        "<td align='right'>0</td><td align='right'>0.000000</td></tr>",
        "</table>",
        "</body>",
        "</html>",
    };
    EXPECT_EQ(Html(options), expected);
}

TEST_F(ExcelExportTest, HtmlOfTheContactListHasNoTitleRowAndTakesMemosWhenAsked)
{
    ExcelExportOptions options;
    options.title = K("주소 리스트");
    options.memo = true;
    const QStringList lines = Html(options);
    EXPECT_FALSE(lines.contains("<tr bgcolor='#00D8E9EC'>"));
    EXPECT_TRUE(lines.contains("<td align='Center'>MEMO</td>"));
    EXPECT_FALSE(lines.contains("<td align='Center'>OID</td>"));
    // The memo is written whole: the 250-byte cut belongs to the worksheet only.
    EXPECT_TRUE(lines.filter("<td>" + LeadByteAt250() + "</td>").size() == 1) << lines.join("\n").toStdString();
}

// A source that claims more rows than a worksheet holds.
class CountingSource : public ExcelRowSource
{
public:
    explicit CountingSource(qint64 rows) : rows_(rows) {}
    QList<ExcelColumn> Columns() const override { return {{"NAME", "NAME", ExcelFieldKind::Text}}; }
    qint64 RowCount() override { return rows_; }
    bool Next() override { return at_++ < rows_; }
    QVariant Value(int) const override { return QString::number(at_); }
    QString Oid() const override { return {}; }
    QString ErrorText() const override { return {}; }

private:
    qint64 rows_;
    qint64 at_ = 0;
};

TEST(ExcelRowLimit, WorksheetRefusesWhatItsRowNumbersCannotHoldHtmlTakesIt)
{
    struct Case
    {
        qint64 rows;
        bool titleRow;
        bool fits;
    } cases[] = {{65535, false, true}, {65536, false, false}, {65534, true, true}, {65535, true, false}};
    for (const Case &c : cases) {
        CountingSource source(c.rows);
        ExcelExportOptions options;
        options.titleRow = c.titleRow;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QString error;
        EXPECT_EQ(ExcelBiffFile(out, source, options, &error), c.fits) << c.rows << " rows";
        if (!c.fits) {
            EXPECT_TRUE(error.contains("Html"));
        }
    }
    CountingSource big(70000);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(ExcelHtmlFile(out, big, {}));
}

TEST_F(ExcelExportTest, DialogWritesIntoTheChosenFolderAndOpensTheFile)
{
    QStringList messages;
    SetMessageSink([&](const QString &t) { messages << t; });
    QString opened;
    TfrmDataToExcel::SetFileOpener([&](const QString &p) {
        opened = p;
        return false; // no program for the file: the user is told where it is
    });
    TfrmDataToExcel::SetFolderChooser([&](QWidget *, const QString &) { return folder->Path(); });

    TfrmDataToExcel dialog;
    dialog.SourceGrid = &grid;
    dialog.SetTitle(K("주소 리스트"));
    dialog.rbExcel->setChecked(true);
    EXPECT_TRUE(dialog.labMemo255->isVisibleTo(&dialog));
    dialog.sbPhoto_path_optionClick();
    dialog.bcmdOkClick();
    EXPECT_EQ(QDir::cleanPath(dialog.ExportFilePath), QDir::cleanPath(folder->File("excel_temp.xls")));
    EXPECT_EQ(opened, dialog.ExportFilePath);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(dialog.ExportFilePath)));
    EXPECT_TRUE(QFile(dialog.ExportFilePath).size() > 0);

    // A folder that went away: the documents folder, never a drive root.
    TfrmDataToExcel::SetFolderChooser([&](QWidget *, const QString &) { return folder->File("gone"); });
    dialog.sbPhoto_path_optionClick();
    dialog.rbHtml->setChecked(true);
    EXPECT_EQ(QFileInfo(dialog.TargetPath()).dir().absolutePath(),
              QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath());
    EXPECT_EQ(QFileInfo(dialog.TargetPath()).fileName(), "excel_temp.htm");

    TfrmDataToExcel::SetFileOpener({});
    TfrmDataToExcel::SetFolderChooser({});
    SetMessageSink({});
}

// Clicked OK with nothing to open the file: the user is told, with the file's path; and a
// folder that is not there sends the file elsewhere with a message that names it.
TEST_F(ExcelExportTest, WithoutAProgramTheUserIsToldWhereTheFileIs)
{
    DesktopWithoutPrograms desktop(folder->File("home/"));
    QStringList messages;
    SetMessageSink([&](const QString &t) { messages << t; });
    TfrmDataToExcel::SetFolderChooser([&](QWidget *, const QString &) { return folder->Path(); });
    {
        TfrmDataToExcel dialog;
        dialog.SourceGrid = &grid;
        QTest::mouseClick(dialog.sbPhoto_path_option, Qt::LeftButton);
        QTest::mouseClick(dialog.bcmdOk, Qt::LeftButton);
        // The opener's verdict comes when it ends.
        ASSERT_TRUE(RunEventsUntil([&] { return !messages.isEmpty(); })) << "nobody was told";
        ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
        EXPECT_TRUE(messages[0].contains(K("열 프로그램이 없습니다")));
        EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(folder->File("excel_temp.htm"))));
    }
    messages.clear();
    TfrmDataToExcel::SetFolderChooser([&](QWidget *, const QString &) { return folder->File("no-desktop"); });
    {
        TfrmDataToExcel dialog;
        dialog.SourceGrid = &grid;
        QTest::mouseClick(dialog.sbPhoto_path_option, Qt::LeftButton);
        QTest::mouseClick(dialog.bcmdOk, Qt::LeftButton);
        const QString written = folder->File("home/Documents/excel_temp.htm");
        EXPECT_TRUE(QFile::exists(written));
        ASSERT_TRUE(RunEventsUntil([&] { return messages.size() >= 2; })) << messages.join('\n').toStdString();
        ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
        EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(written))) << messages[0].toStdString();
        EXPECT_TRUE(messages[1].contains(QDir::toNativeSeparators(written))) << messages[1].toStdString();
    }
    TfrmDataToExcel::SetFolderChooser({});
    SetMessageSink({});
}

// On a busy PC without a desktop opener of its own, xdg-open takes about 6 s to give up.
// The dialog does not wait for it (the click returns while the opener still runs); the user is told with the file's path when the opener fails, and
// hears nothing when it took the file, however long it took.
TEST_F(ExcelExportTest, TheOpenersLateVerdictIsHeardWithoutWaitingForIt)
{
    QStringList messages;
    SetMessageSink([&](const QString &t) { messages << t; });
    TfrmDataToExcel::SetFolderChooser([&](QWidget *, const QString &) { return folder->Path(); });
    const struct
    {
        const char *what;
        int exitCode;
        bool told;
    } cases[] = {{"fails after 6 s", 4, true}, {"opens after 6 s", 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        SlowOpener opener(folder->File(QStringLiteral("opener-%1").arg(c.exitCode)), 6, c.exitCode);
        QWidget owner;
        auto *dialog = new TfrmDataToExcel(&owner);
        dialog->SourceGrid = &grid;
        QTest::mouseClick(dialog->sbPhoto_path_option, Qt::LeftButton);
        QTest::mouseClick(dialog->bcmdOk, Qt::LeftButton);
        const QString written = QDir::toNativeSeparators(folder->File("excel_temp.htm"));
        EXPECT_FALSE(opener.Ended()) << "the click waited for the opener";
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        ASSERT_TRUE(opener.WaitForEnd());
        EXPECT_EQ(opener.Argument(), folder->File("excel_temp.htm"));
        if (c.told) {
            RunEventsUntil([&] { return !messages.isEmpty(); });
        }
        ASSERT_EQ(messages.size(), c.told ? 1 : 0) << messages.join('\n').toStdString();
        if (c.told) {
            EXPECT_TRUE(messages[0].contains(written)) << messages[0].toStdString();
        }
        delete dialog;
    }
    TfrmDataToExcel::SetFolderChooser({});
    SetMessageSink({});
}

TEST_F(ExcelExportTest, AFileThatCannotBeWrittenIsTheFailureMessage)
{
    QStringList messages;
    SetMessageSink([&](const QString &t) { messages << t; });
    bool opened = false;
    TfrmDataToExcel::SetFileOpener([&](const QString &) { return opened = true; });
    // A folder holding a folder of the file's name: the file cannot be created.
    QDir(folder->Path()).mkpath("excel_temp.htm");
    TfrmDataToExcel::SetFolderChooser([&](QWidget *, const QString &) { return folder->Path(); });
    TfrmDataToExcel dialog;
    dialog.SourceGrid = &grid;
    dialog.sbPhoto_path_optionClick();
    dialog.bcmdOkClick();
    EXPECT_EQ(messages, QStringList{K("엑셀저장이 실패했습니다")});
    EXPECT_FALSE(opened);
    TfrmDataToExcel::SetFileOpener({});
    TfrmDataToExcel::SetFolderChooser({});
    SetMessageSink({});
}

} // namespace
