// Tests of the pictures and documents of a contact on a real copy of the empty database and
// real photo and document folders: the photo's file name, choosing and dropping the photo,
// deleting a row's file only inside its folders, the reading password (right, wrong,
// cancelled, a clear value of older data), web addresses, programs that never open, the
// preview's look-up and zoom, the customer-folder dialog, and a picture of the page.
#include "contacts/Uneditpic.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/settings/Uninifile.h"
#include "core/shell/Unhandoff.h"
#include "core/ui/Uncheck_delete.h"
#include "core/ui/Undialogrun.h"
#include "core/ui/Ungetdirectorypath.h"
#include "core/ui/Ungetdoc.h"
#include "core/ui/Unopen_document.h"
#include "core/ui/Unphoto_config.h"
#include "core/users/Unpassword.h"

#include "ContactFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

namespace {

// Widths are counted in bytes with a Korean syllable as two. "  a/b\c:d  " is cut to "  a/b\c:",
// trimmed to "a/b\c:", and its separators become underscores, giving six characters and four
// blanks. In "../x" the leading dot is replaced but the second one stays. An empty name still
// yields ten blanks, so the time stamp starts at the same place in each result.
TEST(PhotoName, NameCutToEightBytesPaddedToTen)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 8, 7));
    const struct
    {
        const char *name;
        const char *picture;
    } cases[] = {
        {"홍길동전설", "홍길동전  20240305_090807"}, // 5 syllables: 4 (8 bytes) and 2 blanks
        {"Kim", "Kim       20240305_090807"},
        {"  a/b\\c:d  ", "a_b_c_    20240305_090807"}, // cut to 8 bytes, then trimmed
        {"../x", "_._x      20240305_090807"},
        {"", "          20240305_090807"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ContactPhotoName(U(c.name), when), U(c.picture)) << c.name;
}

// Shared ground for the picture tests: contact c1 open in a dataset, three real folders, and
// openers that record instead of starting anything. Tests add their PIC rows first and then call
// Page(), because the page reads the rows as it is entered.
class PicturesTest : public ContactDatabaseTest
{
protected:
    void SetUp() override
    {
        // Has to run first, since the lines below already use the temporary folder and the data
        // module.
        ContactDatabaseTest::SetUp();
        photo = folder->File("Photo");
        docs = folder->File("Doc");
        outside = folder->File("elsewhere");
        // The folders must exist before a test writes into them, because saving an image does not
        // create missing directories. The third one lies beside the other two and stands for any
        // place outside them.
        for (const QString &f : {photo, docs, outside})
            QDir().mkpath(f);
        Dm->DatabasePathSettings.photo_path = photo;
        Dm->DatabasePathSettings.doc_path = docs;
        Dm->UserSettings.is_pic_preview = 1;
        AddContact("c1", U("홍길동"));
        contact = std::make_unique<SqlDataSet>(Dm->fdbAddr, Dm->fdbAddr_update, "ADDR");
        contact->SetSelectSql("SELECT * FROM ADDR WHERE OID = 'c1'");
        ASSERT_TRUE(contact->Open());
        // Every question is answered yes, so no test stops at a message box waiting for a user.
        SetQuestionAnswerer([](const QString &) { return true; });
        // Records the path and reports success. Files and web addresses go into the same list, so
        // an empty list proves that neither kind was opened.
        SetAttachedFileOpener([this](const QString &path) {
            opened << path;
            return true;
        });
        SetWebPageOpener([this](const QString &address) {
            opened << address;
            return true;
        });
    }
    void TearDown() override
    {
        // The hooks are static and outlive the test, while the lambdas in them capture the fixture
        // or local variables by reference. Left in place, they would refer to dead objects in the
        // next test.
        DialogTestHook<TfrmCheck_delete>::Set({});
        DialogTestHook<TfrmGetdoc>::Set({});
        DialogTestHook<TfrmOpen_document>::Set({});
        DialogTestHook<TfrmPhoto_config>::Set({});
        DialogTestHook<TfrmGetDirectoryPath>::Set({});
        SetAttachedFileOpener({});
        SetWebPageOpener({});
        SetPhotoFileChooser({});
        SetQuestionAnswerer({});
        // The page holds a plain pointer to the contact dataset, so it goes first. The dataset
        // goes next, before the base class takes down what it was opened on.
        page.reset();
        contact.reset();
        ContactDatabaseTest::TearDown();
    }

    // A failed ASSERT inside this helper leaves only the helper. The failure is recorded, but the
    // calling test runs on.
    static void WriteJpeg(const QString &path, QColor colour = Qt::red, QSize size = {40, 30})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path, "JPG")) << path.toStdString();
    }
    // Writes the row straight into the table, past the page and its dialogs, so a test can store
    // any name, extension or password text. An empty password means the document is not protected.
    void AddPic(const QString &oid, const QString &title, const QString &picname, const QString &ext,
                const QString &passwd = QString())
    {
        Exec("INSERT INTO PIC (OID, ADDROID, TITLE, PICNAME, EXTNAME, PASSWD) VALUES (?, 'c1', ?, ?, ?, ?)",
             {oid, title, picname, ext, passwd});
    }
    // Builds a new page and walks it through the steps up to entering it. The returned reference
    // is good until the next call or TearDown, as the fixture owns the page.
    TPicturePage &Page()
    {
        page = std::make_unique<TPicturePage>();
        page->AttachContact(contact.get());
        page->resize(900, 420);
        page->show();
        page->EditorShown();
        page->EnterPage();
        return *page;
    }
    QString JoinedPhoto(const QString &name) const { return QDir(photo).filePath(name); }
    int PicRows() { return Scalar("SELECT COUNT(*) FROM PIC WHERE ADDROID = 'c1'").toInt(); }
    // Makes the row with this title the current one, which the click handlers and the preview then
    // work on. Page() must have been called before, otherwise page is null.
    bool Select(const QString &title)
    {
        return page->fqrPic->Locate("TITLE", title);
    }

    QString photo, docs, outside;
    std::unique_ptr<SqlDataSet> contact;
    std::unique_ptr<TPicturePage> page;
    // File paths and web addresses handed to the openers, in the order of the calls.
    QStringList opened;
};

// ---------------------------------------------------------------- the contact's photo

TEST_F(PicturesTest, ASecondPhotoReplacesTheNameAndOnlyTheOldPrintCopy)
{
    const QString chosen1 = folder->File("pick1.jpg");
    const QString chosen2 = folder->File("pick2.jpg");
    WriteJpeg(chosen1, Qt::red);
    WriteJpeg(chosen2, Qt::blue);

    // The time is passed in rather than taken from the clock. The two photos are one second apart,
    // which is enough to give them different file names.
    ASSERT_TRUE(SetContactPhoto(*contact, chosen1, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))));
    const QString first = contact->AsString("PICTURE");
    // Three syllables are six bytes, so four blanks fill the name up to ten.
    EXPECT_EQ(first, U("홍길동    20240102_030405"));
    // Saves the first photo, so that the second call starts from a stored PICTURE value and not
    // from an edit still open.
    ASSERT_TRUE(contact->Post());
    EXPECT_TRUE(QFile::exists(JoinedPhoto(first + ".JPG")));
    EXPECT_TRUE(QFile::exists(JoinedPhoto(first + "_prn.JPG")));

    ASSERT_TRUE(SetContactPhoto(*contact, chosen2, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 6))));
    const QString second = contact->AsString("PICTURE");
    EXPECT_NE(second, first);
    EXPECT_EQ(contact->GetState(), SqlDataSet::State::Edit); // waits for the editor's save
    // The old picture itself must survive, because its row in PIC still lists it. Only the "_prn"
    // copy belongs to the contact's current photo and is replaced with it.
    EXPECT_TRUE(QFile::exists(JoinedPhoto(first + ".JPG")));
    EXPECT_FALSE(QFile::exists(JoinedPhoto(first + "_prn.JPG")));
    EXPECT_TRUE(QFile::exists(JoinedPhoto(second + "_prn.JPG")));
    EXPECT_EQ(ContactPhotoFile(second), JoinedPhoto(second + ".JPG"));
    // JPEG does not keep colours exactly, so the test asks for a strong blue instead of an equal
    // value. The first photo was red, so blue shows that the second file is the one displayed.
    EXPECT_EQ(QImage(ContactPhotoToShow(second)).pixelColor(5, 5).blue() > 200, true);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM PIC WHERE ADDROID = 'c1' AND TITLE = ? AND EXTNAME = '.JPG'", {U("사진")})
                  .toInt(),
              2);

    // Dropping it empties PICTURE and takes the print copy; the picture stays listed.
    ASSERT_TRUE(DropContactPhoto(*contact, nullptr));
    EXPECT_EQ(contact->AsString("PICTURE"), "");
    EXPECT_FALSE(QFile::exists(JoinedPhoto(second + "_prn.JPG")));
    EXPECT_TRUE(QFile::exists(JoinedPhoto(second + ".JPG")));
    EXPECT_EQ(PicRows(), 2);
}

TEST_F(PicturesTest, PhotoNeedsANameAndAFileThatCopies)
{
    Exec("UPDATE ADDR SET NAME = '' WHERE OID = 'c1'");
    // Exec changes the table behind the dataset's back, so the dataset has to read its row again
    // before the name counts as empty.
    contact->Refresh();
    int asked = 0;
    // An empty result means no file was picked. The counter matters more: it must stay at zero,
    // which shows that the name is checked before the file dialog appears.
    SetPhotoFileChooser([&](QWidget *, const QString &) {
        ++asked;
        return QString();
    });
    EXPECT_FALSE(ChooseContactPhoto(*contact, nullptr));
    EXPECT_EQ(asked, 0);
    // value(0) gives an empty string when there is no message, so a missing message fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(messages.value(0), U("이름을 먼져 입력하셔야 합니다."));

    // A chosen file that cannot be copied changes nothing.
    Exec("UPDATE ADDR SET NAME = ?, PICTURE = 'old' WHERE OID = 'c1'", {U("홍길동")});
    contact->Refresh();
    EXPECT_FALSE(SetContactPhoto(*contact, folder->File("missing.jpg"), QDateTime::currentDateTime()));
    EXPECT_EQ(contact->AsString("PICTURE"), "old");
    // Still browsing means the copy is tried before the dataset goes into edit, so a failure
    // leaves no half-made change for the editor to save.
    EXPECT_EQ(contact->GetState(), SqlDataSet::State::Browse);
    EXPECT_EQ(PicRows(), 0);
}

// ---------------------------------------------------------------- deleting rows

struct DeleteFileCase
{
    // One deletion: which file exists, how the row names it, what the user ticks and may do, and
    // what must be gone afterwards. File and row are judged separately, because a row can go while
    // its file stays.
    const char *what;
    const char *file;    // created under the program folder
    const char *picname; // "" : the full path of the file
    bool tick;           // "원본자료 ... 도 삭제함"
    int right;           // DELETEOK
    bool fileGone;
    bool rowGone;
};

// Googletest finds this overload by the argument's type and prints the case's text instead of its
// raw bytes.
void PrintTo(const DeleteFileCase &c, std::ostream *os)
{
    *os << c.what;
}

class DeleteRowFile : public PicturesTest, public ::testing::WithParamInterface<DeleteFileCase>
{
};

TEST_P(DeleteRowFile, FilesGoOnlyFromThePhotoAndDocumentFolders)
{
    const DeleteFileCase &c = GetParam();
    const QString file = folder->File(QString::fromUtf8(c.file));
    WriteJpeg(file);
    // An empty picname stores the full path. Otherwise the text is stored as it stands, which
    // gives the bare and the relative names.
    AddPic("p1", "row", QByteArray(c.picname).isEmpty() ? file : QString::fromUtf8(c.picname), ".JPG");
    TPicturePage &p = Page();
    DialogTestHook<TfrmCheck_delete>::Set([&](TfrmCheck_delete &d) {
        d.cbFile_delete->setChecked(c.tick);
        d.bcmdOkClick();
    });
    // Set after the page was built, so the right has to be looked up at the moment of the click
    // and not remembered from the start.
    Dm->UserSettings.DELETEOK = c.right;
    p.bcmdPicdeleteClick();
    EXPECT_EQ(!QFile::exists(file), c.fileGone);
    EXPECT_EQ(PicRows() == 0, c.rowGone);
}

// The relative case starts at the photo folder and ends in "elsewhere", so it is judged by where
// it leads: the file stays, yet the row goes. Only a missing delete right keeps the row as well,
// even with the box ticked.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeleteRowFile,
    ::testing::Values(DeleteFileCase{"photo folder full path", "Photo/a.jpg", "", true, 1, true, true},
                      DeleteFileCase{"document folder full path", "Doc/b.jpg", "", true, 1, true, true},
                      DeleteFileCase{"bare name in the photo folder", "Photo/c.jpg", "c.jpg", true, 1, true, true},
                      DeleteFileCase{"box unticked keeps the file", "Photo/d.jpg", "", false, 1, false, true},
                      DeleteFileCase{"file outside the folders stays", "elsewhere/e.jpg", "", true, 1, false, true},
                      DeleteFileCase{"a way out of the folder stays", "elsewhere/f.jpg", "../elsewhere/f.jpg", true, 1,
                                     false, true},
                      DeleteFileCase{"without the delete right", "Photo/g.jpg", "", true, 0, false, false}),
    NameFromWhat());

// The stored path lies inside the photo folder, but the file it leads to does not. The row is
// removed and the target must remain; what becomes of the link itself is not checked.
TEST_F(PicturesTest, ALinkInTheFolderToAFileOutsideIsNotFollowed)
{
    const QString target = folder->File("elsewhere/secret.jpg");
    WriteJpeg(target);
    // Without the link the file would survive for the wrong reason, so the test stops here if it
    // cannot be made.
    ASSERT_TRUE(QFile::link(target, folder->File("Photo/link.jpg")));
    AddPic("p1", "row", folder->File("Photo/link.jpg"), ".JPG");
    TPicturePage &p = Page();
    DialogTestHook<TfrmCheck_delete>::Set([](TfrmCheck_delete &d) {
        d.cbFile_delete->setChecked(true);
        d.bcmdOkClick();
    });
    p.bcmdPicdeleteClick();
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(PicRows(), 0);
}

// ---------------------------------------------------------------- documents

struct OpenCase
{
    // One attempt to open a document: the stored password, the typed one, and the result. A
    // cancelled dialog differs from a wrong password in that it shows no message.
    const char *what;
    const char *stored; // PASSWD: "#" stands for the hash of "secret"
    const char *typed;  // nullptr: the password dialog is cancelled
    bool opens;
    const char *message; // "" when none
    bool rehashed;       // PASSWD is now a hash that "secret" opens
};

void PrintTo(const OpenCase &c, std::ostream *os)
{
    *os << c.what;
}

class DocumentPasswords : public PicturesTest, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(DocumentPasswords, OpenOnlyWithTheRightPassword)
{
    const OpenCase &c = GetParam();
    const QString doc = folder->File("Doc/report.pdf");
    folder->WriteFile("Doc/report.pdf", "%PDF-1.4\n");
    // The hash is made while the test runs, so the case table needs only the "#" mark.
    const QString stored = QByteArray(c.stored) == "#" ? HashPassword("secret") : QString::fromUtf8(c.stored);
    AddPic("d1", U("보고서"), doc, ".PDF", stored);
    TPicturePage &p = Page();
    int asked = 0;
    DialogTestHook<TfrmGetdoc>::Set([&](TfrmGetdoc &d) {
        ++asked;
        // Checked inside the hook because the dialog's fields are at hand only while it runs.
        EXPECT_EQ(d.edDoc->maxLength(), 20);
        EXPECT_EQ(d.edDoc->echoMode(), QLineEdit::Password);
        if (!c.typed) {
            d.bcmdCancelClick();
            return;
        }
        d.edDoc->setText(QString::fromUtf8(c.typed));
        d.bcmdOkClick();
    });
    p.rdgPicDblClick();
    // A row without a password must not ask at all, and a wrong one must not bring the dialog up a
    // second time.
    EXPECT_EQ(asked, stored.isEmpty() ? 0 : 1);
    // The opener is expected to get the path with links resolved, so the expected value is
    // resolved too. The temporary folder may itself be reached through a link.
    EXPECT_EQ(opened, c.opens ? QStringList{QFileInfo(doc).canonicalFilePath()} : QStringList{});
    if (QByteArray(c.message).isEmpty())
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    else
        EXPECT_EQ(messages, QStringList{U(c.message)});
    // Read from the table rather than from the page, so the test sees what was really stored.
    const QString now = Scalar("SELECT PASSWD FROM PIC WHERE OID = 'd1'").toString();
    if (c.rehashed) {
        // A count above zero marks the value as a hash. Together with the next check it shows that
        // the clear "secret" was replaced by a hash that the same password still opens.
        EXPECT_GT(PasswordHashIterations(now), 0);
        EXPECT_TRUE(VerifyPassword("secret", now));
    } else {
        // In the other cases the stored text must not change by a single character; a wrong guess
        // against a clear value does not turn it into a hash either.
        EXPECT_EQ(now, stored);
    }
}

// "Secret" shows that case counts. "secret " with a blank at the end shows that typed text is not
// trimmed before it is compared.
INSTANTIATE_TEST_SUITE_P(
    Passwords, DocumentPasswords,
    ::testing::Values(OpenCase{"no password", "", "", true, "", false},
                      OpenCase{"hashed, right", "#", "secret", true, "", false},
                      OpenCase{"hashed, wrong", "#", "Secret", false, "문서 열람을 위한 비밀번호가 맞지 않습니다.", false},
                      OpenCase{"cancelled", "#", nullptr, false, "", false},
                      OpenCase{"older clear value opens and is hashed", "secret", "secret", true, "", true},
                      OpenCase{"older clear value, wrong", "secret", "secret ", false,
                               "문서 열람을 위한 비밀번호가 맞지 않습니다.", false}),
    NameFromWhat());

TEST_F(PicturesTest, RegisteredDocumentKeepsAHashAndACopyInTheDocumentFolder)
{
    // The source lies outside the document folder, so the copy and the path stored in the row can
    // be told apart from the original.
    const QString source = folder->File("elsewhere/plan.docx");
    folder->WriteFile("elsewhere/plan.docx", "plan");
    TPicturePage &p = Page();
    DialogTestHook<TfrmOpen_document>::Set([&](TfrmOpen_document &d) {
        d.labFilename->setText(source);
        d.edTitle->setText(U("계획서"));
        d.edPassword->setText("pw1234");
        d.cbCopy->setChecked(true);
        d.bcmdSaveClick();
    });
    p.bcmdDocappendClick();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT PICNAME, TITLE, EXTNAME, PASSWD, USERID, OFFICEID FROM PIC WHERE ADDROID = 'c1'"));
    ASSERT_TRUE(q.next());
    // The row must point to the copy, not to the file the user picked. The extension is stored in
    // capitals with its dot, so "plan.docx" gives ".DOCX".
    EXPECT_EQ(q.value(0).toString(), QDir(docs).filePath("plan.docx"));
    EXPECT_EQ(folder->ReadFile("Doc/plan.docx"), "plan");
    EXPECT_EQ(q.value(1).toString(), U("계획서"));
    EXPECT_EQ(q.value(2).toString(), ".DOCX");
    EXPECT_NE(q.value(3).toString(), "pw1234");
    EXPECT_TRUE(VerifyPassword("pw1234", q.value(3).toString()));
    // The dialog supplies neither the user nor the office, so both have to be filled in when the
    // row is saved.
    EXPECT_EQ(q.value(4).toString(), "admin");
    EXPECT_EQ(q.value(5).toString(), "HQ");
    EXPECT_FALSE(q.next());
}

TEST_F(PicturesTest, WebAddressRowsOpenTheirAddressAndCannotBeCopied)
{
    TPicturePage &p = Page();
    // The hook captures this flag by reference, so changing it later gives the second run a
    // different dialog answer without setting a new hook.
    bool copy = true;
    DialogTestHook<TfrmOpen_document>::Set([&](TfrmOpen_document &d) {
        d.labFilename->clear();
        d.edTitle->setText("http://Example.com/Map?A=1");
        d.cbCopy->setChecked(copy);
        d.bcmdSaveClick();
    });
    p.bcmdDocappendClick();
    // There is no file behind a web address, so asking for a copy fails and no row may be left
    // behind. The message ends with the folder that the copy was meant for.
    EXPECT_EQ(PicRows(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(U("원본자료를 문서저장 폴더로 복사 하는데 실패했습니다.")));
    EXPECT_TRUE(messages[0].endsWith(docs));

    copy = false;
    p.bcmdDocappendClick();
    ASSERT_EQ(PicRows(), 1);
    // The mark "URL" has no dot, unlike a file extension, and PICNAME stays empty. The address
    // itself is kept in the title.
    EXPECT_EQ(p.fqrPic->AsString("EXTNAME"), "URL");
    EXPECT_EQ(p.fqrPic->AsString("PICNAME"), "");
    p.rdgPicDblClick();
    EXPECT_EQ(opened, QStringList{"http://example.com/Map?A=1"}); // the host in lower case, the rest kept
}

TEST_F(PicturesTest, ProgramsAndFilesOutsideTheFoldersNeverOpen)
{
    // The script is put inside the document folder on purpose: its place is allowed, so only its
    // type can be the reason for refusing it.
    folder->WriteFile("Doc/setup.sh", "#!/bin/sh\n");
    folder->WriteFile("elsewhere/note.txt", "x");
    AddPic("d1", "script", folder->File("Doc/setup.sh"), ".SH");
    AddPic("d2", "outside", folder->File("elsewhere/note.txt"), ".TXT");
    // This path is inside the folder but the file is never written, which leads to the third
    // message and not to the one about the folders.
    AddPic("d3", "gone", folder->File("Doc/none.txt"), ".TXT");
    TPicturePage &p = Page();
    for (const char *title : {"script", "outside", "gone"}) {
        ASSERT_TRUE(Select(title));
        p.rdgPicDblClick();
    }
    EXPECT_TRUE(opened.isEmpty()) << opened.join('|').toStdString();
    // One message for each row, in the order of the loop, so each refusal is tied to its own
    // reason.
    EXPECT_EQ(messages, (QStringList{U("실행 파일은 열 수 없습니다."), U("사진 폴더나 문서 폴더 밖의 파일은 열 수 없습니다."),
                                     U("선택된 문서 파일이 없습니다.")}));
}

// ---------------------------------------------------------------- the page

TEST_F(PicturesTest, PreviewLooksInTheFoldersAndZooms)
{
    WriteJpeg(folder->File("Doc/only_in_docs.jpg"), Qt::green, {80, 60});
    AddPic("p1", "doc pic", "only_in_docs.jpg", ".JPG");
    AddPic("p2", "document", folder->File("Doc/a.pdf"), ".PDF");
    AddPic("p3", "lost", "nowhere.jpg", ".JPG");
    TPicturePage &p = Page();
    // The newest row is current: a picture found nowhere, and no no-picture image either.
    EXPECT_EQ(p.fqrPic->AsString("OID"), "p3");
    EXPECT_TRUE(p.PreviewFile().isEmpty());
    // The substitute image appears only after the page has looked for it, so ShowPreview has to be
    // called to make the page look again.
    WriteJpeg(folder->File("system/noPicture_ext.jpg"), Qt::gray);
    p.ShowPreview();
    EXPECT_EQ(QFileInfo(p.PreviewFile()).fileName(), "noPicture_ext.jpg");

    ASSERT_TRUE(Select("document"));
    // The substitute image exists by now, yet a PDF row shows nothing: it stands in for lost
    // pictures only, not for documents.
    EXPECT_TRUE(p.PreviewFile().isEmpty());
    ASSERT_TRUE(Select("doc pic"));
    // The row holds a bare name and the file is in the document folder only, so the look-up must
    // go beyond the photo folder.
    EXPECT_EQ(p.PreviewFile(), QDir(docs).filePath("only_in_docs.jpg"));
    EXPECT_TRUE(p.PreviewFits());
    // Button 2 means three quarters of the real size: 80 x 60 becomes 60 x 45. Choosing a fixed
    // scale also ends the fitting to the window, until the fit button is chosen again.
    p.RadioButton1Click(2);
    EXPECT_DOUBLE_EQ(p.PreviewScale(), 0.75);
    EXPECT_EQ(p.PreviewSize(), QSize(60, 45));
    EXPECT_TRUE(p.RadioButton[2]->isChecked());
    p.RadioButton1Click(kZoomFitTag);
    EXPECT_TRUE(p.PreviewFits());
}

TEST_F(PicturesTest, TitleEditsPostByEnterOrTheSaveButton)
{
    AddPic("p1", "old", "", "URL");
    TPicturePage &p = Page();
    EXPECT_FALSE(p.bcmdPicsave->isEnabled());
    p.dbePictitle->setFocus();
    // With the old title selected, typing replaces it; otherwise the keys would be added to "old".
    p.dbePictitle->selectAll();
    QTest::keyClicks(p.dbePictitle, "New title");
    EXPECT_TRUE(p.bcmdPicsave->isEnabled());
    QTest::keyClick(p.dbePictitle, Qt::Key_Return);
    EXPECT_EQ(Scalar("SELECT TITLE FROM PIC WHERE OID = 'p1'").toString(), "New title");
    EXPECT_FALSE(p.bcmdPicsave->isEnabled());

    // A new row gets its defaults and waits for the save button.
    ASSERT_TRUE(p.fqrPic->Append());
    // One row exists already, so the proposed title carries the number 2.
    EXPECT_EQ(p.fqrPic->AsString("TITLE"), U("사진 2"));
    EXPECT_EQ(p.fqrPic->AsString("ADDROID"), "c1");
    // Enter posts a changed title of an existing row, but must not post a row that was just
    // appended. The count stays at one until the save button is pressed.
    QTest::keyClick(p.dbePictitle, Qt::Key_Return);
    EXPECT_EQ(PicRows(), 1);
    p.bcmdPicsave->click();
    EXPECT_EQ(PicRows(), 2);
    p.LeavePage();
    EXPECT_FALSE(p.fqrPic->IsActive());
}

TEST_F(PicturesTest, CustomerFolderDialogStoresTheDefaultAtOnce)
{
    Dm->UserSettings.working_photo_path = folder->File("elsewhere");
    // The path is resolved beforehand because it is compared as text with the label and with the
    // stored setting.
    const QString chosen = QDir(folder->File("Doc")).canonicalPath();
    DialogTestHook<TfrmGetDirectoryPath>::Set([&](TfrmGetDirectoryPath &d) {
        d.SelectFolder(chosen);
        d.bcmdApplyClick();
    });
    bool cancel = true;
    DialogTestHook<TfrmPhoto_config>::Set([&](TfrmPhoto_config &d) {
        EXPECT_EQ(d.labPicpath->text(), "/srv/customer");
        // Opens the directory dialog from within this one, so the other hook runs before the next
        // line is reached.
        d.sbDefaultClick();
        EXPECT_EQ(d.labDefault->text(), chosen);
        if (cancel)
            d.bcmdCancelClick();
        else
            d.bcmdApplyClick();
    });
    Exec("UPDATE ADDR SET PICPATH = '/srv/customer' WHERE OID = 'c1'");
    contact->Refresh();
    // Cancelled: the new default is stored, the contact's folder is not changed.
    EXPECT_FALSE(ChooseContactFolder(*contact, nullptr));
    // A fresh settings object is loaded, so the value must come from storage and not from the copy
    // in memory.
    UserSettings reread;
    LoadListSettings(reread);
    EXPECT_EQ(reread.working_photo_path, chosen);
    EXPECT_EQ(Scalar("SELECT PICPATH FROM ADDR WHERE OID = 'c1'").toString(), "/srv/customer");
    // Applied without choosing: the folder the caller gave comes back and is posted.
    cancel = false;
    // The directory dialog is now cancelled. The label must still show the folder chosen in the
    // first run, since that default was stored although the outer dialog was cancelled.
    DialogTestHook<TfrmGetDirectoryPath>::Set([](TfrmGetDirectoryPath &d) { d.bcmdCancelClick(); });
    EXPECT_TRUE(ChooseContactFolder(*contact, nullptr));
    EXPECT_EQ(Scalar("SELECT PICPATH FROM ADDR WHERE OID = 'c1'").toString(), "/srv/customer");
    EXPECT_EQ(contact->GetState(), SqlDataSet::State::Browse);
}

TEST_F(PicturesTest, ContactFolderFallsBackToTheDefaultFolder)
{
    QStringList shown;
    SetContactFolderOpener([&](const QString &f) {
        shown << f;
        return true;
    });
    Dm->UserSettings.working_photo_path = docs;
    // Three cases: an existing folder is opened as it is, while a missing folder and an empty
    // value both lead to the default.
    for (const QString &picpath : {outside, folder->File("no/such/folder"), QStringLiteral("")}) {
        Exec("UPDATE ADDR SET PICPATH = ? WHERE OID = 'c1'", {picpath});
        contact->Refresh();
        OpenContactFolder(*contact);
    }
    // TearDown does not clear this opener, so the test has to do it before the captured list goes
    // out of scope.
    SetContactFolderOpener({});
    EXPECT_EQ(shown, (QStringList{outside, docs, docs}));
}

TEST_F(PicturesTest, RegisteredAsTheEditorsPicturePage)
{
    // The page must be registered before the look-up by name can find its factory.
    RegisterPicturePage();
    const EditorPageFactory factory = FindEditorPage("tsPic");
    ASSERT_TRUE(factory);
    // Built without a parent widget, so the unique_ptr is its only owner and no parent deletes it
    // a second time.
    std::unique_ptr<TEditorPage> built(factory(nullptr));
    EXPECT_NE(dynamic_cast<TPicturePage *>(built.get()), nullptr);
}

// A class of its own gives the screenshot test its own suite name, so it can be run or left out by
// a filter.
class PicturesScreenTest : public PicturesTest
{
};

TEST_F(PicturesScreenTest, PicturesPageWithAPhotoAndDocuments)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(70, 130, 180));
    // A chequered pattern of 40-pixel squares makes scaling and position visible in the picture,
    // which a plain colour would not.
    for (int x = 40; x < 280; ++x)
        for (int y = 60; y < 180; ++y)
            image.setPixelColor(x, y, (x / 40 + y / 40) % 2 ? QColor(250, 220, 120) : QColor(230, 90, 60));
    ASSERT_TRUE(image.save(folder->File("Photo/holiday.jpg"), "JPG"));
    folder->WriteFile("Doc/contract.pdf", "%PDF-1.4\n");
    AddPic("240101:000000:000001", U("계약서 사본"), folder->File("Doc/contract.pdf"), ".PDF", HashPassword("x"));
    AddPic("240101:000000:000002", U("회사 홈페이지"), "", "URL");
    AddPic("240101:000000:000003", U("사진"), folder->File("Photo/holiday.jpg"), ".JPG");
    TPicturePage &p = Page();
    // Runs the event loop briefly so that pending layout and painting can take place before the
    // page is captured.
    QTest::qWait(30);
    const QImage shot = SaveScreenshot(&p, QStringLiteral("pictures_page.png"));
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(p.dsPic->rowCount(), 3);
    EXPECT_EQ(p.dsPic->index(0, 0).data().toString().trimmed(), U("계약서 사본"));
    EXPECT_EQ(p.dsPic->index(1, 1).data().toString().trimmed(), "URL");
    EXPECT_EQ(p.dsPic->headerData(0, Qt::Horizontal).toString(), U("내용"));
    EXPECT_EQ(p.dsPic->headerData(1, Qt::Horizontal).toString(), U("유형"));
    // The photo has the highest OID and the last line of the list, and it is current on entry, so
    // its preview and title are shown without any click.
    EXPECT_EQ(p.PreviewFile(), folder->File("Photo/holiday.jpg"));
    EXPECT_TRUE(p.pnPreview->isVisible());
    EXPECT_EQ(p.dbePictitle->text(), U("사진"));
    EXPECT_TRUE(p.RadioButton[kZoomFitTag]->isChecked());
    // Both columns are in view.
    const int typeRight = p.rdgPic->columnViewportPosition(1) + p.rdgPic->columnWidth(1);
    // The left edge of the second column plus its width must not pass the visible width, otherwise
    // the user would have to scroll sideways to read the type.
    EXPECT_LE(typeRight, p.rdgPic->viewport()->width());
}

} // namespace
