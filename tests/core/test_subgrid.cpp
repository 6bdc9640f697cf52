// The grid, memo, picture and hand-off helpers: cell colours as the grid paints them, memo
// stamps, the call record a contact hands on, and the hand-offs reaching the telephony and
// messaging sides through test doubles.
#include "TestSupport.h"

#include "core/text/Uncodec.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/ui/Unsubgrid.h"
#include "core/shell/Unhandoff.h"
#include "core/services/Messaging.h"
#include "core/services/Telephony.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Expected values are written as Korean literals and decoded from UTF-8 here. The field limits
// tested below count two bytes for a Hangul syllable, not the three it takes in UTF-8.
QString Korean(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// ---------------------------------------------------------------- colours and fonts

TEST(ColorFromBgr, LowByteIsRed)
{
    // Both constants go through the same conversion as the raw values below, which ties them to
    // the RGB triples the painting tests compare with.
    EXPECT_EQ(ColorFromBgr(kGridBookmarkColour), QColor(212, 244, 255));
    EXPECT_EQ(ColorFromBgr(kGridFocusColour), QColor(124, 223, 255));
    // Only the low byte is set, so red is 255. This is the reverse of Qt's own 0xRRGGBB order, so
    // a value passed straight to QColor would swap red and blue.
    EXPECT_EQ(ColorFromBgr(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromBgr(0xFF0000), QColor(0, 0, 255));
    // A value with the high bit set is not split into three colour bytes; this one has to follow
    // the application palette. The literal does not fit a signed int, hence the cast.
    EXPECT_EQ(ColorFromBgr(int(0x8000000F)), QGuiApplication::palette().color(QPalette::Button));
}

// Paints a real 4 by 3 table and reads pixels back, so the tests check what reaches the screen and
// not just what the delegate reports. Selected rows play the part of bookmarks and the current
// index that of the focus.
class GridPaintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.setColumnCount(3);
        for (int r = 0; r < 4; ++r)
            model.appendRow({new QStandardItem("a"), new QStandardItem("b"), new QStandardItem("c")});
        view.setModel(&model);
        // Several rows must be able to stay selected at once, since each selected row counts as a
        // bookmark.
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        // With item selection the focus colour belongs to a single cell; the whole-row test
        // switches this to rows.
        view.setSelectionBehavior(QAbstractItemView::SelectItems);
        // Three columns of 60 take 180 of the 260 pixels set below, which leaves room for the row
        // header and keeps the sampled points inside the viewport.
        for (int c = 0; c < 3; ++c)
            view.setColumnWidth(c, 60);
        view.resize(260, 200);
        view.show();
    }

    // The colour the grid painted well inside the cell, away from its text and focus frame.
    QColor Painted(int row, int column)
    {
        // visualRect() answers in viewport coordinates, so the viewport is grabbed and not the
        // whole view. The rectangle can then index the image directly, given a device pixel ratio
        // of 1.
        const QImage image = view.viewport()->grab().toImage();
        const QRect rect = view.visualRect(model.index(row, column));
        // The one-letter texts sit at the left, so a point 6 pixels in from the right edge at mid
        // height hits plain background.
        return image.pixelColor(rect.right() - 6, rect.center().y());
    }

    // Adds the row to the selection without clearing earlier ones. The Rows flag widens the one
    // index to the full row even though the view selects single items, and the current index stays
    // where it is.
    void Bookmark(int row)
    {
        view.selectionModel()->select(model.index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Declared before the view, so the view that shows it is destroyed first.
    QStandardItemModel model;
    QTableView view;
};

TEST_F(GridPaintTest, BookmarkedRowsAndTheFocusedCell)
{
    DrawGridCell(&view, kGridFocusColour, 0);
    Bookmark(1);
    Bookmark(2);
    // NoUpdate moves the focus without touching the selection; a plain setCurrentIndex on the view
    // would replace the two bookmarks.
    view.selectionModel()->setCurrentIndex(model.index(2, 1), QItemSelectionModel::NoUpdate);

    const QColor white(Qt::white), mark(212, 244, 255), focus(124, 223, 255);
    // Indexed as row, then column. Focus beats bookmark, but just in its own cell: row 2 keeps the
    // bookmark colour on both sides of column 1.
    const QColor expected[4][3] = {
        {white, white, white},
        {mark, mark, mark},
        {mark, focus, mark}, // the focused cell of a bookmarked row
        {white, white, white},
    };
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Painted(r, c), expected[r][c]) << "row " << r << " column " << c;
    }
}

TEST_F(GridPaintTest, WholeRowFocusAndColumnColoursOfTheUser)
{
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    // The bookmark colour is passed as the focus colour here, so the current row is expected in it
    // although no row is selected.
    GridCellDelegate *delegate = DrawGridCell(&view, kGridBookmarkColour, 0);
    UserSettings settings;
    settings.NAME_FCOLOR = 0x000000;
    // In low-byte-red order 0x00FFFF gives red 255, green 255 and blue 0.
    settings.NAME_BCOLOR = 0x00FFFF; // yellow
    settings.HPHONE_BCOLOR = 0xFFFFFF; // as the settings loader defaults it
    model.setHorizontalHeaderLabels({"NAME", "MEMO", "HPHONE"});
    // The callback finds the field through the column's header text, so the labels must name the
    // fields. It holds settings by reference, so that object has to live as long as painting can
    // happen.
    delegate->baseColours = [&](const QModelIndex &index) {
        return GridFontFieldColours(settings, model.headerData(index.column(), Qt::Horizontal).toString());
    };
    view.selectionModel()->setCurrentIndex(model.index(0, 0), QItemSelectionModel::NoUpdate);

    const QColor mark(212, 244, 255);
    EXPECT_EQ(Painted(0, 0), mark); // the whole current row in the focus colour
    EXPECT_EQ(Painted(0, 2), mark);
    // Row 1 is neither current nor selected, so the colours from the callback show through.
    EXPECT_EQ(Painted(1, 0), QColor(255, 255, 0));
    // This test sets no colour for MEMO, and the cell is expected to stay white.
    EXPECT_EQ(Painted(1, 1), QColor(Qt::white));
    EXPECT_EQ(Painted(1, 2), QColor(Qt::white)); // the user's default background
    EXPECT_EQ(delegate->ColoursFor(model.index(1, 0)).text, QColor(Qt::black));
}

TEST(ApplyGridFont, CellsAndTitlesTakeTheListFont)
{
    QTableView view;
    UserSettings settings;
    settings.FONT_NAME = "DejaVu Sans Mono";
    settings.FONT_SIZE = 13;
    settings.FONT_BOLD = 1;
    ApplyGridFont(&view, settings);
    // QFont::family() returns the name that was asked for, not the font that was matched, so this
    // holds on machines where the font is not installed.
    EXPECT_EQ(view.font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(view.font().pointSize(), 13);
    EXPECT_TRUE(view.font().bold());
    EXPECT_EQ(view.horizontalHeader()->font().pointSize(), 13);
    EXPECT_TRUE(view.horizontalHeader()->font().bold());

    // The same view is used again, because turning bold off has to undo what the earlier call set
    // on both the cells and the titles.
    settings.FONT_BOLD = 0;
    ApplyGridFont(&view, settings);
    EXPECT_FALSE(view.font().bold());
    EXPECT_FALSE(view.horizontalHeader()->font().bold());
}

// ---------------------------------------------------------------- forms and datasets

class SubGridDbTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // The base class must run first, as the insert below needs its database.
        DatabaseTest::SetUp();
        Exec("INSERT INTO ADDR (OID, NAME, OFFICE, BRANCH, CONCERN1, CONCERN2, JUMINNO, HPHONE) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
             {"240101:120000:000001", Korean("홍길동"), Korean("본사"),
              Korean("영업부서제일팀가나다라마바"), // 26 bytes
              Korean("거래처"), "A" + QString(25, QChar(0xAC00)), "800101-1234567-99", "010-1234-5678"});
    }
    // The condition is appended to the SELECT as it stands, so it must bring its own WHERE. A
    // failed open is recorded as a test failure but still returns the dataset, so callers get a
    // non-null pointer.
    std::unique_ptr<SqlDataSet> Open(const QString &where = QString())
    {
        auto ds = std::make_unique<SqlDataSet>(db, updateDb, "ADDR");
        ds->SetSelectSql("SELECT * FROM ADDR " + where);
        EXPECT_TRUE(ds->Open()) << ds->LastError().toStdString();
        return ds;
    }
};

TEST_F(SubGridDbTest, CopyContactToCallRecordCutsEachField)
{
    auto ds = Open();
    CurrentCallRecord record;
    // Set before the copy to show that a field the contact does not supply survives it.
    record.TELNO = "0212345678";
    CopyContactToCallRecord(record, ds.get());
    EXPECT_EQ(record.NAME, Korean("홍길동"));
    EXPECT_EQ(record.OFFICE, Korean("본사"));
    // At two bytes a syllable, eleven syllables would need 22 bytes, so the cut steps back to ten
    // and leaves one byte unused instead of splitting a syllable.
    EXPECT_EQ(record.BRANCH, Korean("영업부서제일팀가나다")); // 21 bytes: ten syllables
    EXPECT_EQ(record.CONCERN1, Korean("거래처"));
    // The leading one-byte letter makes the sum odd: 1 + 20 * 2 fills all 41 bytes, out of 51
    // given.
    EXPECT_EQ(record.CONCERN2, "A" + QString(20, QChar(0xAC00))); // 41 bytes
    EXPECT_EQ(record.JUMINNO, "800101-1234567-");               // 15 bytes
    EXPECT_EQ(record.ADDROID, "240101:120000:000001");
    EXPECT_EQ(record.TELNO, "0212345678"); // the rest of the record stays

    // An empty or missing dataset copies nothing.
    CurrentCallRecord untouched;
    // A preset name makes an unwanted overwrite visible, even one with an empty string.
    untouched.NAME = "keep";
    // The temporary dataset lives until the end of this statement, so the raw pointer is valid for
    // the whole call.
    CopyContactToCallRecord(untouched, Open("WHERE OID = 'none'").get());
    CopyContactToCallRecord(untouched, nullptr);
    EXPECT_EQ(untouched.NAME, "keep");
}

TEST_F(SubGridDbTest, MemoStampsInsertAtTheCursor)
{
    // A fixed clock makes the stamps predictable. Single-digit month, day, minute and second show
    // the zero padding.
    SetMemoStampClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
    EXPECT_EQ(MemoDateStamp(), " 2024-03-05 ");
    EXPECT_EQ(MemoTimeStamp(), " 2024-03-05 14:07:09 "); // hours, minutes, seconds
    // The clock outlives this test unless it is cleared, and later stamps would then carry the
    // fixed time.
    SetMemoStampClock({});

    auto ds = Open();
    QPlainTextEdit memo("AAA BBB");
    QTextCursor cursor = memo.textCursor();
    // textCursor() returns a copy, so moving it has no effect on the memo until setTextCursor()
    // hands it back.
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor); // "BBB" selected
    memo.setTextCursor(cursor);

    // Nothing given: neither the memo nor the dataset changes.
    InsertMemoText(&memo, ds.get(), QString(), QString());
    // The selected "BBB" is still there, so a call without text must return before it replaces the
    // selection.
    EXPECT_EQ(memo.toPlainText(), "AAA BBB");
    EXPECT_EQ(ds->GetState(), SqlDataSet::State::Browse);

    InsertMemoText(&memo, ds.get(), " 2024-03-05 14:07:09 ");
    // The stamp replaces the selection. Two blanks follow "AAA": one was in the memo and one
    // belongs to the stamp.
    EXPECT_EQ(memo.toPlainText(), "AAA  2024-03-05 14:07:09 ");
    EXPECT_EQ(ds->GetState(), SqlDataSet::State::Edit);
    // Leaves the edit state without writing, so the next call starts from browsing again.
    ds->Cancel();

    // Both texts with one blank between; at most 39 bytes on a whole syllable.
    memo.clear();
    InsertMemoText(&memo, ds.get(), "x", "y");
    EXPECT_EQ(memo.toPlainText(), "x y");
    memo.clear();
    // Without a dataset the memo still takes the text. Thirty syllables are 60 bytes; 19 make 38,
    // and a twentieth would need 40, over the limit of 39.
    InsertMemoText(&memo, nullptr, QString(30, QChar(0xAC00)));
    EXPECT_EQ(memo.toPlainText(), QString(19, QChar(0xAC00)));

    // An empty dataset is put into append state.
    auto empty = Open("WHERE OID = 'none'");
    // There is no current record to edit, so the text has to start a new one.
    InsertMemoText(&memo, empty.get(), "z");
    EXPECT_EQ(empty->GetState(), SqlDataSet::State::Insert);
}

TEST_F(SubGridDbTest, AllowedUpdateKindsFollowTheRights)
{
    struct Case
    {
        int edit;
        int del;
        bool posts;
        bool deletes;
    } cases[] = {{0, 0, false, false}, {1, 0, true, false}, {0, 1, false, true}, {1, 1, true, true}};
    // All four combinations run against the same single row, so each pass must leave that row as
    // it found it.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "edit " << c.edit << " delete " << c.del);
        auto ds = Open();
        int formHookCalls = 0;
        // The form's own hook is set before the rights are applied and must survive that: it runs
        // once for a permitted post and not at all for a refused one.
        ds->BeforePost = [&](SqlDataSet &) {
            ++formHookCalls;
            return true;
        };
        // Starting from full rights shows that the later flags decide. For {0, 0} the post must
        // fail although this call allowed it.
        SetAllowedUpdateKinds(*ds, 1, 1);
        SetAllowedUpdateKinds(*ds, c.edit, c.del); // a second call only changes the flags
        // Entering the edit state succeeds even without the edit right; the refusal comes at
        // Post().
        ASSERT_TRUE(ds->Edit());
        ds->SetValue("NAME", "changed");
        EXPECT_EQ(ds->Post(), c.posts);
        EXPECT_EQ(formHookCalls, c.posts ? 1 : 0);
        // Read from the database and not from the dataset, which may still hold the unposted
        // value.
        EXPECT_EQ(Scalar("SELECT NAME FROM ADDR").toString(), c.posts ? "changed" : Korean("홍길동"));
        // A refused post leaves the edit pending, so it is dropped before the delete is tried.
        ds->Cancel();
        EXPECT_EQ(ds->Delete(), c.deletes);
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), c.deletes ? 0 : 1);
        // A deleted row is put back with the same OID. A row that was just renamed gets its old
        // name back, and with neither right there is nothing to restore.
        if (c.deletes)
            Exec("INSERT INTO ADDR (OID, NAME) VALUES ('240101:120000:000001', ?)", {Korean("홍길동")});
        else if (c.posts)
            Exec("UPDATE ADDR SET NAME = ?", {Korean("홍길동")});
    }
}

TEST(SetDataControlsReadOnly, OnlyDataControlsFollowTheRight)
{
    // The form owns the controls through Qt's parent links and deletes them when it goes out of
    // scope.
    QWidget form;
    auto *name = new QLineEdit(&form);
    auto *search = new QLineEdit(&form); // not bound to a field
    auto *memo = new QPlainTextEdit(&form);
    auto *married = new QCheckBox(&form);
    auto *kind = new QComboBox(&form);
    MarkDataControl(name, "NAME");
    MarkDataControl(memo, "MEMO");
    MarkDataControl(married, "MARRYCHK");
    MarkDataControl(kind, "SEX");

    // Text controls have a read-only mode that still allows selecting and copying. Check boxes and
    // combo boxes have none, so they are disabled instead.
    SetDataControlsReadOnly(&form, 0);
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_FALSE(married->isEnabled());
    EXPECT_FALSE(kind->isEnabled());
    EXPECT_FALSE(search->isReadOnly());

    SetDataControlsReadOnly(&form, 1);
    EXPECT_FALSE(name->isReadOnly());
    EXPECT_FALSE(memo->isReadOnly());
    EXPECT_TRUE(married->isEnabled());
    EXPECT_TRUE(kind->isEnabled());
}

// ---------------------------------------------------------------- hand-offs

struct DialPadCall
{
    QStringList numbers;
    // Starts at -1, which is no valid index, so an entry that was not filled in cannot pass for a
    // choice of the first number.
    int selected = -1;
    CurrentCallRecord prepared;
};

// Notes each request instead of opening a window. The list belongs to the fixture because the
// service itself is given away on registration, and the test could not read it there.
class RecordingTelephony : public TelephonyService
{
public:
    explicit RecordingTelephony(QList<DialPadCall> *calls) : calls_(calls) {}
    void OpenDialPad(QWidget *, const QStringList &numbers, int selected, const CurrentCallRecord &prepared) override
    {
        calls_->append({numbers, selected, prepared});
    }

private:
    // Not owned; the list must outlive the registration.
    QList<DialPadCall> *calls_;
};

// Same arrangement as the telephony double. Each opened window adds one recipient list, which may
// be empty, so an opening without recipients can still be counted.
class RecordingMessaging : public MessagingService
{
public:
    explicit RecordingMessaging(QList<QList<SmsRecipient>> *opened) : opened_(opened) {}
    void OpenSmsWindow(QWidget *, const QList<SmsRecipient> &recipients) override { opened_->append(recipients); }

private:
    QList<QList<SmsRecipient>> *opened_;
};

class HandOffTest : public SubGridDbTest
{
protected:
    void SetUp() override
    {
        SubGridDbTest::SetUp();
        RegisterTelephony(std::make_unique<RecordingTelephony>(&calls));
        RegisterMessaging(std::make_unique<RecordingMessaging>(&opened));
        // The tests reach the shared call record through Dm, so a TDm has to exist before their
        // bodies run.
        dm = std::make_unique<TDm>();
    }
    void TearDown() override
    {
        // Undoes SetUp from the last step back. The doubles are unregistered while the lists they
        // point to still exist, and the database goes last.
        dm.reset();
        RegisterTelephony(nullptr);
        RegisterMessaging(nullptr);
        SubGridDbTest::TearDown();
    }
    QList<DialPadCall> calls;
    QList<QList<SmsRecipient>> opened;
    std::unique_ptr<TDm> dm;
};

TEST_F(HandOffTest, DialContactListsTheNumberThenTheContactsPhones)
{
    auto ds = Open();
    // Stale content that must be gone after the call, because the shared record is started afresh
    // for each dialling.
    Dm->OutgoingCallRecord.DOC = "left over";
    DialContact("0212345678", ds.get());
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].numbers, QStringList({"0212345678", Korean("휴. ") + "010-1234-5678"}));
    // Index 0 is the number passed in, so 1 preselects the contact's first phone.
    EXPECT_EQ(calls[0].selected, 1);
    // Refers into the recorded list, so it is read before the next DialContact call appends to
    // that list.
    const CurrentCallRecord &prepared = calls[0].prepared;
    EXPECT_EQ(prepared.SUBAL, Korean("걸기"));
    EXPECT_EQ(prepared.ADDROID, "240101:120000:000001");
    EXPECT_EQ(prepared.NAME, Korean("홍길동"));
    EXPECT_EQ(prepared.OFFICE, Korean("본사"));
    EXPECT_FALSE(prepared.OID.isEmpty());
    EXPECT_TRUE(Dm->OutgoingCallRecord.DOC.isEmpty()); // started anew
    EXPECT_EQ(Dm->OutgoingCallRecord.ADDROID, prepared.ADDROID);

    // Every phone with its prefix, blanks trimmed and blank ones left out.
    Exec("UPDATE ADDR SET TEL1 = ' 02-111-2222 ', TEL2 = '  ', TEL3 = '031-333-4444'");
    // The open dataset was read before the update, so it is opened again to pick up the new
    // phones.
    ds = Open();
    DialContact("", ds.get());
    // The empty number keeps its place at index 0, while the blank TEL2 is dropped. HPHONE comes
    // before the TEL columns.
    EXPECT_EQ(calls.last().numbers, QStringList({"", Korean("휴. ") + "010-1234-5678", Korean("집. ") + "02-111-2222",
                                                 Korean("회. ") + "031-333-4444"}));

    // No contact: the number alone, chosen.
    DialContact("0212345678", nullptr);
    EXPECT_EQ(calls.last().numbers, QStringList{"0212345678"});
    EXPECT_EQ(calls.last().selected, 0);
    // Without a contact the name is a fixed placeholder and not empty.
    EXPECT_EQ(calls.last().prepared.NAME, Korean("미확인"));
}

TEST_F(HandOffTest, OpenSmsWindowAddsTheRecipientFromTenCharacters)
{
    struct Case
    {
        QString name;
        QString number;
        bool recipient;
    } cases[] = {
        {Korean("홍길동"), "0101234", false},
        {Korean("홍길동"), "010123456", false},
        {"", "0101234567", true},
        {Korean("홍길동"), "010-1234-5678", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        // Cleared on every pass, so that a size of 1 means this call opened exactly one window.
        opened.clear();
        OpenSmsWindow(c.name, c.number);
        ASSERT_EQ(opened.size(), 1); // the window opens either way
        // Length is counted in characters, hyphens included: nine are too few and ten are enough.
        // An empty name does not matter. The assertion also guards the indexing below.
        ASSERT_EQ(opened[0].size(), c.recipient ? 1 : 0);
        if (c.recipient) {
            EXPECT_EQ(opened[0][0].name, c.name);
            EXPECT_EQ(opened[0][0].number, c.number);
        }
    }
}

TEST(ExportGridToExcel, HandsTheGridOnWithTheTitleCut)
{
    QTableView grid;

    QTableView *seenGrid = nullptr;
    QString seenTitle;
    // Both flags start as the opposite of what is expected, so a handler that is not called, or
    // that gets them swapped, fails the test.
    bool seenMemo = false, seenTitleFlag = true;
    SetExcelExportHandler([&](QTableView *g, const QString &title, bool memo, bool titleFlag) {
        seenGrid = g;
        seenTitle = title;
        seenMemo = memo;
        seenTitleFlag = titleFlag;
    });
    ExportGridToExcel(&grid, "A" + QString(200, QChar(0xAC00)), true, false);
    // The handler captured locals of this test by reference, so it is removed before they go out
    // of scope.
    SetExcelExportHandler({});
    EXPECT_EQ(seenGrid, &grid);
    // The input has 401 bytes. The letter and 189 syllables make 379, and one more syllable would
    // give 381.
    EXPECT_EQ(seenTitle, "A" + QString(189, QChar(0xAC00))); // 379 bytes
    EXPECT_TRUE(seenMemo);
    EXPECT_FALSE(seenTitleFlag);
}

// ---------------------------------------------------------------- pictures

QImage TwoColourPicture()
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The painter is a temporary that ends with this statement, so nothing is still painting on
    // the image when it is returned.
    QPainter(&image).fillRect(0, 0, 20, 10, Qt::red);
    return image;
}

bool IsJpegFile(const QString &path)
{
    QFile file(path);
    // Checks the content and not the name: a JPEG stream begins with these three bytes, so a
    // bitmap saved under a .jpg name fails. A file that cannot be opened gives false.
    return file.open(QIODevice::ReadOnly) && file.read(3) == QByteArray("\xFF\xD8\xFF", 3)
           && QImageReader(path).format() == "jpeg";
}

TEST(Pictures, PrintPictureIsARealJpegInTheTempFolder)
{
    TempProgramFolder folder;
    ASSERT_FALSE(QFile::exists(folder.File("Temp")));
    folder.WriteFile("Temp/prn_image.jpg", "old bitmap"); // replaced, not appended to
    const QString path = WritePrintPicture(TwoColourPicture());
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).fileName(), "prn_image.jpg");
    EXPECT_EQ(QFileInfo(path).dir().dirName(), "Temp");
    EXPECT_TRUE(IsJpegFile(path));
    const QImage back(path);
    EXPECT_EQ(back.size(), QSize(40, 40));
    // The point lies in the blue part. JPEG is lossy, so a threshold is tested and not the exact
    // colour.
    EXPECT_GT(back.pixelColor(30, 30).blue(), 200);

    // A null image has nothing to write, which is reported by an empty path.
    EXPECT_TRUE(WritePrintPicture(QImage()).isEmpty());
}

TEST(Pictures, SaveCanvasAsJpegKeepsTheGivenRectangle)
{
    TempProgramFolder folder;
    const QString path = folder.File("canvas.jpg");
    ASSERT_TRUE(SaveCanvasAsJpeg(path, TwoColourPicture(), 20, 10));
    EXPECT_TRUE(IsJpegFile(path));
    const QImage back(path);
    EXPECT_EQ(back.size(), QSize(20, 10));
    // Tells cropping from scaling: the cropped 20 by 10 corner is all red, whereas the whole
    // picture shrunk to that size would show blue here, from around (20, 20).
    EXPECT_GT(back.pixelColor(10, 5).red(), 200);
    EXPECT_LT(back.pixelColor(10, 5).blue(), 60);
    // A rectangle without width is refused.
    EXPECT_FALSE(SaveCanvasAsJpeg(path, TwoColourPicture(), 0, 10));
}

} // namespace
