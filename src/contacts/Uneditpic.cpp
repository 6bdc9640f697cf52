/*
 * Stores, finds, shows and removes the photo of a contact and the picture and document rows of
 * table PIC attached to it. The free functions work on the caller's contact dataset and on the
 * files, while the page runs a PIC dataset of its own, selected by the current contact's OID.
 * Entering the page loads the rows, scrolling to a row redraws the preview, and leaving posts or
 * drops a pending edit before the dataset closes. Setting a photo copies the file first, then
 * writes its name into PICTURE and adds a PIC row. Setting or dropping a photo leaves the contact
 * row unposted, so that change waits for the editor's own save.
 */
#include "contacts/Uneditpic.h"

#include "core/shell/Unhandoff.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Undm.h"
#include "core/data/Unrecordoid.h"
#include "core/data/Unsubdatabase.h"
#include "core/settings/Unpathfunction.h"
#include "core/settings/Unsettings.h"
#include "core/text/Uncodec.h"
#include "core/text/Unfixedtext.h"
#include "core/ui/Uncheck_delete.h"
#include "core/ui/Undialogrun.h"
#include "core/ui/Ungetdoc.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unopen_document.h"
#include "core/ui/Unphoto_config.h"
#include "core/ui/Unsubgrid.h"
#include "core/users/Unpassword.h"
#include "core/text/Untext.h"
#include "core/ui/Ungridlook.h"

#include <QCheckBox>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The index is the tag that RadioButton1Click receives and uses to index ZoomSteps, so labels and
// steps must keep the same order.
const char *const kZoomLabels[7] = {"-4.0", "-2.0", "-1.5", "최적", "1.5", "2.0", "4.0"};

// A function-local static handed out by reference: SetPhotoFileChooser assigns through it, and
// while it is empty ChooseContactPhoto uses the system's file dialog.
std::function<QString(QWidget *, const QString &)> &PhotoChooser()
{
    static std::function<QString(QWidget *, const QString &)> chooser;
    return chooser;
}

// The rows a PIC row counter of the photo button numbers when no page is open.
int &SharedPicCounter()
{
    static int counter = 0;
    return counter;
}

// The OID comes from NewRecordOid; the counter runs beside it and starts again at 0 after 999999.
QString NewPicOid(int &counter)
{
    counter = (counter + 1) % 1000000;
    return NewRecordOid();
}

// Takes the base name without extension and returns the first spelling that exists, or an empty
// string when none does.
QString FileWithExtension(const QString &folder, const QString &base)
{
    // The system writes ".JPG" and reads ".jpg": either spelling names the photo.
    for (const char *ext : {".JPG", ".jpg", ".Jpg", ".jpeg", ".JPEG"}) {
        const QString path = JoinPath(folder, base + QLatin1String(ext));
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

// An unset folder is skipped before IsInsideFolder is asked, so with both folders unset no path
// counts as inside.
bool InsideFileFolders(const QString &path)
{
    return (!PhotoFolder().isEmpty() && IsInsideFolder(path, PhotoFolder()))
           || (!DocumentFolder().isEmpty() && IsInsideFolder(path, DocumentFolder()));
}

// Gives the last suffix with its dot in capitals, the form stored in EXTNAME: "report.pdf" gives
// ".PDF", "a.tar.gz" gives ".GZ", and a name without a suffix gives an empty string.
QString UpperExtension(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toUpper();
}

std::function<bool(const QString &)> &FolderOpener()
{
    static std::function<bool(const QString &)> opener;
    return opener;
}

bool OpenFolderWithDesktop(const QString &folder)
{
    return FolderOpener() ? FolderOpener()(folder) : OpenWithDesktopOrTell(folder, nullptr);
}

// The address may stand anywhere in the title, after other words too; rdgPicDblClick cuts off what
// comes before it.
bool IsWebTitle(const QString &title)
{
    const QString t = title.trimmed().toLower();
    return t.contains(QLatin1String("http://")) || t.contains(QLatin1String("https://"));
}

} // namespace

// ------------------------------------------------------------------ files and names

QString PhotoFolder()
{
    // Empty when there is no data module or no path is set; callers must test for that before they
    // join a name to it.
    return Dm ? Dm->DatabasePathSettings.photo_path : QString();
}

QString DocumentFolder()
{
    return Dm ? Dm->DatabasePathSettings.doc_path : QString();
}

// Each refused or control character becomes one underscore, so the length stays the same: "a/b:c"
// gives "a_b_c". A leading dot is replaced as well, which turns ".." into "_." and keeps the
// result from naming a parent folder or a hidden file.
QString SafeFileNamePart(const QString &text)
{
    static const QString kRefused = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += (kRefused.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F) ? QLatin1Char('_') : c;
    if (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    return out;
}

// Builds name part, padding and time stamp. "Kim" takes 3 bytes and gets 7 blanks, and the stamp
// adds 8 + 1 + 6 characters, 25 in all. The stamp counts whole seconds, so two photos of one name
// within the same second get the same file name.
QString ContactPhotoName(const QString &name, const QDateTime &when)
{
    // The name part is padded to 10 bytes of the code page, as the stored names have it: a
    // name of four Korean syllables (8 bytes) gets two blanks.
    const QString part = SafeFileNamePart(CutTextBytes(name, 8));
    const QString padded = part + QString(std::max(0, 10 - Cp949Length(part)), QLatin1Char(' '));
    return padded + when.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') + when.toString(QStringLiteral("HHmmss"));
}

// The trim only tests for a blank value; the lookup uses the name as stored, because its padding
// blanks are part of the file name. A stored value that leads out of the photo folder gives an
// empty string.
QString ContactPhotoFile(const QString &picture)
{
    if (picture.trimmed().isEmpty() || PhotoFolder().isEmpty())
        return QString();
    const QString file = FileWithExtension(PhotoFolder(), picture);
    return !file.isEmpty() && IsInsideFolder(file, PhotoFolder()) ? file : QString();
}

// Falls back to the placeholder picture in the program's System folder, and to an empty string
// when that is not there either.
QString ContactPhotoToShow(const QString &picture)
{
    const QString file = ContactPhotoFile(picture);
    if (!file.isEmpty())
        return file;
    const QString none = GetExeSubPath(QStringLiteral("System"), QStringLiteral("NoPicture.JPG"));
    return QFileInfo::exists(none) ? none : QString();
}

// Resolves the PICNAME of a row to an existing file, or to an empty string. The preview, opening a
// document and deleting an attachment all rely on it.
QString PictureRowFile(const QString &picname)
{
    const QString name = picname.trimmed();
    if (name.isEmpty())
        return QString();
    // A stored path that exists is returned wherever it lies, which is why OpenDocumentRow and
    // bcmdPicdeleteClick test InsideFileFolders on the result.
    if (QFileInfo(name).isFile())
        return name;
    // A bare name, or a full path written on another PC: its name part in the folders.
    const QString bare = QFileInfo(QDir::fromNativeSeparators(name).replace(QLatin1Char('\\'), QLatin1Char('/')))
                             .fileName();
    // The photo folder is searched before the document folder, so a name present in both resolves
    // to the photo.
    for (const QString &folder : {PhotoFolder(), DocumentFolder()}) {
        if (folder.isEmpty())
            continue;
        // Tries the name as stored, then in lower case for file systems that tell case apart, then
        // the bare file name: a stored "D:\scan\A.jpg" is looked for as "A.jpg". The folder test
        // refuses names that climb out with "..".
        for (const QString &candidate : {JoinPath(folder, name), JoinPath(folder, name.toLower()), JoinPath(folder, bare)}) {
            if (QFileInfo(candidate).isFile() && IsInsideFolder(candidate, folder))
                return candidate;
        }
    }
    return QString();
}

// Looks for the extension anywhere in the name, in any letter case. ".jpeg" and ".png" do not
// match, so such rows are handled as documents.
bool IsPreviewPicture(const QString &picname)
{
    const QString lower = picname.toLower();
    return lower.contains(QLatin1String(".jpg")) || lower.contains(QLatin1String(".bmp"))
           || lower.contains(QLatin1String(".gif"));
}

// Inserts directly on the update connection, not through the page's dataset, so a page that is
// already open lists the row after its next LoadPictures.
bool AddPictureRow(const QString &contactOid, const QString &path)
{
    if (!Dm)
        return false;
    QSqlQuery q(Dm->fdbAddr_update);
    // The placeholders are positional: the value list below must keep the order of these seven
    // columns.
    if (!q.prepare(QStringLiteral("INSERT INTO PIC ( OID, ADDROID, USERID, OFFICEID, TITLE, PICNAME, EXTNAME ) "
                                  "VALUES ( ?, ?, ?, ?, ?, ?, ? )")))
        return false;
    for (const QVariant &v : QVariantList{NewPicOid(SharedPicCounter()), contactOid, Dm->UserSettings.user_id,
                                          Dm->UserSettings.officeid, U("사진"), path, UpperExtension(path)})
        q.addBindValue(v);
    // A failed insert is not shown: the photo is set, only not listed.
    if (q.exec())
        return true;
    ReportDatabaseError(q.lastError());
    return false;
}

// Copies the chosen file into the photo folder, then changes the row, writes the print copy and
// lists the picture. False comes before PICTURE is touched; true means PICTURE is set but the
// contact is still in edit or insert. The image `shown` serves only for the print copy.
bool SetContactPhoto(SqlDataSet &contact, const QString &chosenFile, const QDateTime &when, const QImage &shown,
                     QWidget *owner)
{
    const QString folder = PhotoFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    const QString oldPicture = contact.AsString(QStringLiteral("PICTURE"));
    const QString newPicture = ContactPhotoName(contact.AsString(QStringLiteral("NAME")), when);
    const QString target = JoinPath(folder, newPicture + QStringLiteral(".JPG"));
    const QString printCopy = JoinPath(folder, newPicture + QStringLiteral("_prn.JPG"));
    if (!IsInsideFolder(target, folder))
        return false;
    // The copy is checked before the row changes: a failed copy leaves the photo as it was.
    const QFileInfo source(chosenFile);
    // Choosing the very file that is the target must skip the copy, because removing the target
    // first would destroy the source. Canonical paths are compared so that links and different
    // spellings of one file count as equal.
    if (!source.isFile() || source.canonicalFilePath() != QFileInfo(target).canonicalFilePath()) {
        // QFile::copy does not overwrite, so an existing target has to go first.
        QFile::remove(target);
        if (!QFile::copy(chosenFile, target)) {
            ShowMessage(U("사진 파일을 사진 폴더로 복사 하는데 실패했습니다. 사진 폴더를 확인해 주세요 ") + folder, owner);
            return false;
        }
    }
    // A dataset already in edit or insert keeps its state and its typed values. A browsing one is
    // put into edit, or into append when it has no row.
    if (contact.GetState() == SqlDataSet::State::Browse) {
        if (contact.RecordCount() == 0 ? !contact.Append() : !contact.Edit())
            return false;
    }
    contact.SetValue(QStringLiteral("PICTURE"), newPicture);
    // Without an image from the caller, the print copy is made from the file just copied; a file
    // that cannot be decoded simply gets no print copy.
    const QImage copy = shown.isNull() ? QImage(target) : shown;
    if (!copy.isNull())
        SaveCanvasAsJpeg(printCopy, copy, copy.width(), copy.height());
    // Only the old "_prn" file is removed; the old picture itself stays, since its PIC row still
    // names it. When old and new names are equal, the print copy was just written under that name
    // and must be kept.
    if (!oldPicture.trimmed().isEmpty() && oldPicture != newPicture) {
        const QString oldPrint = FileWithExtension(folder, oldPicture + QStringLiteral("_prn"));
        if (!oldPrint.isEmpty() && IsInsideFolder(oldPrint, folder))
            QFile::remove(oldPrint);
    }
    AddPictureRow(contact.AsString(QStringLiteral("OID")), target);
    return true;
}

bool ChooseContactPhoto(SqlDataSet &contact, QWidget *owner)
{
    if (!Dm || !contact.IsActive())
        return false;
    // The file name begins with the contact's name, so the photo cannot be named before one is
    // entered.
    if (contact.AsString(QStringLiteral("NAME")).trimmed().isEmpty()) {
        ShowMessage(U("이름을 먼져 입력하셔야 합니다."), owner);
        return false;
    }
    UserSettings &s = Dm->UserSettings;
    LoadPhotoPaths(s);
    // The remembered folder may have been removed or be on a drive that is gone; the home folder
    // is then the start.
    const QString start = QFileInfo(s.photo_path_man).isDir() ? s.photo_path_man : QDir::homePath();
    const QString chosen = PhotoChooser()
                               ? PhotoChooser()(owner, start)
                               : QFileDialog::getOpenFileName(owner, U("사진 선택( *.JPG )"), start,
                                                              QStringLiteral("JPEG Image File (*.jpg *.JPG *.jpeg)"));
    if (chosen.isEmpty())
        return false;
    if (!SetContactPhoto(contact, chosen, QDateTime::currentDateTime(), QImage(), owner))
        return false;
    // The folder is remembered only after the photo was set, so a cancelled or failed choice
    // leaves the old starting folder.
    s.photo_path_man = QFileInfo(chosen).absolutePath();
    SavePhotoPaths(s);
    return true;
}

// Clears PICTURE after a confirmation and leaves the row in edit for the caller to save. False
// means that nothing was dropped: the dataset is closed, the user declined, there was no photo, or
// the row could not be edited.
bool DropContactPhoto(SqlDataSet &contact, QWidget *owner)
{
    if (!contact.IsActive()
        || !AskYesNo(U("등록된 사진 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구 할 수 없습니다."), owner))
        return false;
    const QString picture = contact.AsString(QStringLiteral("PICTURE"));
    if (picture.trimmed().isEmpty())
        return false;
    if (contact.GetState() == SqlDataSet::State::Browse && !contact.Edit())
        return false;
    contact.SetValue(QStringLiteral("PICTURE"), QString());
    // The picture stays on disk and in the list; only its print copy goes.
    const QString printCopy = FileWithExtension(PhotoFolder(), picture + QStringLiteral("_prn"));
    if (!printCopy.isEmpty() && IsInsideFolder(printCopy, PhotoFolder()))
        QFile::remove(printCopy);
    return true;
}

// A closed dataset, a missing file and a file that cannot be decoded all end as a null image, so
// one message covers the three cases.
void OpenContactPhoto(SqlDataSet &contact, QWidget *owner)
{
    const QString file = contact.IsActive() ? ContactPhotoFile(contact.AsString(QStringLiteral("PICTURE"))) : QString();
    const QImage picture = file.isEmpty() ? QImage() : QImage(file);
    if (picture.isNull()) {
        ShowMessage(U("선택된 이미지 자료가 없습니다."), owner);
        return;
    }
    PrintPicture(picture);
}

// Takes the first folder that exists among the contact's PICPATH, the user's working photo folder
// and the home folder.
void OpenContactFolder(SqlDataSet &contact)
{
    QString folder = contact.IsActive() ? contact.AsString(QStringLiteral("PICPATH")).trimmed() : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = Dm ? Dm->UserSettings.working_photo_path : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // Only a folder is handed to the desktop: the file manager shows it, nothing runs.
    OpenFolderWithDesktop(QFileInfo(folder).absoluteFilePath());
}

// Unlike the photo functions this posts at once, and Post saves the whole row, so other fields
// typed but not yet saved go with it.
bool ChooseContactFolder(SqlDataSet &contact, QWidget *owner)
{
    if (!contact.IsActive())
        return false;
    TfrmPhoto_config dialog(owner);
    dialog.labPicpath->setText(contact.AsString(QStringLiteral("PICPATH")));
    RunDialog(dialog);
    if (dialog.Applied != 1)
        return false;
    return SetFieldString(contact, QStringLiteral("PICPATH"), dialog.ChosenFolder) && contact.Post();
}

// An empty function brings back the desktop opener.
void SetContactFolderOpener(std::function<bool(const QString &)> opener)
{
    FolderOpener() = std::move(opener);
}

// An empty function brings back the file dialog.
void SetPhotoFileChooser(std::function<QString(QWidget *, const QString &)> chooser)
{
    PhotoChooser() = std::move(chooser);
}

// ------------------------------------------------------------------ the page

TPicturePage::TPicturePage(QWidget *owner) : TEditorPage(owner)
{
    setObjectName(QStringLiteral("tsPic"));
    setWindowTitle(U("사진/문서"));
    // Without a data module the dataset gets invalid connections, so the page can still be built.
    // As a child of the page it is deleted with it.
    fqrPic = new SqlDataSet(Dm ? Dm->fdbAddr : QSqlDatabase(), Dm ? Dm->fdbAddr_update : QSqlDatabase(),
                            QStringLiteral("PIC"), {QStringLiteral("OID"), QStringLiteral("ADDROID")}, this);
    fqrPic->setObjectName(QStringLiteral("fqrPic"));
    fqrPic->OnNewRecord = [this](SqlDataSet &) { fqrPicNewRecord(); };
    fqrPic->AfterScroll = [this](SqlDataSet &) { fqrPicAfterScroll(); };
    connect(fqrPic, &SqlDataSet::StateChanged, this, [this] { dsPicStateChange(); });
    connect(fqrPic, &SqlDataSet::DatabaseError, this, [this](const QSqlError &error) {
        if (!fqrPic->LastErrorSilent())
            ShowMessage(error.text(), this);
    });

    dsPic = new DataSetModel(fqrPic, this);
    dsPic->SetColumns({{QStringLiteral("TITLE"), U("내용")}, {QStringLiteral("EXTNAME"), U("유형")}});
    rdgPic = new QTableView(this);
    rdgPic->setObjectName(QStringLiteral("rdgPic"));
    rdgPic->setModel(dsPic);
    SetupGrid(rdgPic, {.rowHeight = 18});
    // "내용" takes the room the page has (547 pixels at the editor's size), "유형" stays 56
    // pixels wide and in view.
    rdgPic->horizontalHeader()->resizeSection(0, 547);
    rdgPic->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    rdgPic->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    rdgPic->horizontalHeader()->resizeSection(1, 56);
    DrawGridCell(rdgPic, kGridBookmarkColour, 0);
    ApplyGridFont(rdgPic);
    // Grid to dataset: the row is followed only while browsing, so a click in the grid does not
    // move the dataset off a row being edited. The comparison with RecNo ends the loop with the
    // handler below, which moves the grid after the dataset.
    connect(rdgPic->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && fqrPic->GetState() == SqlDataSet::State::Browse
                    && current.row() != fqrPic->RecNo())
                    fqrPic->MoveTo(current.row());
            });
    // Dataset to grid: the index is set only when it differs, and the row is checked against the
    // model because the dataset can report a row the model does not have.
    connect(fqrPic, &SqlDataSet::CurrentChanged, this, [this](int row) {
        if (row >= 0 && row < dsPic->rowCount() && rdgPic->currentIndex().row() != row)
            rdgPic->setCurrentIndex(dsPic->index(row, 0));
        DBText7->setText(fqrPic->AsString(QStringLiteral("PICNAME")));
        const QSignalBlocker block(dbePictitle);
        dbePictitle->setText(fqrPic->AsString(QStringLiteral("TITLE")));
    });
    connect(rdgPic, &QTableView::doubleClicked, this, [this] { rdgPicDblClick(); });

    dbePictitle = new QLineEdit(this);
    dbePictitle->setObjectName(QStringLiteral("dbePictitle"));
    dbePictitle->setMaxLength(160);
    dbePictitle->installEventFilter(this);
    // textEdited fires for the user's typing and not for setText, so showing another row's title
    // does not start an edit. The first typed character puts a browsing row into edit, which
    // enables the save button through dsPicStateChange.
    connect(dbePictitle, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!fqrPic->IsActive() || fqrPic->RecordCount() == 0)
            return;
        if (fqrPic->GetState() == SqlDataSet::State::Browse && !fqrPic->Edit())
            return;
        fqrPic->SetValue(QStringLiteral("TITLE"), text);
    });
    bcmdPicsave = new QPushButton(U("저장"), this);
    bcmdPicsave->setEnabled(false);
    DBText7 = new QLabel(this);
    DBText7->setObjectName(QStringLiteral("DBText7"));
    DBText7->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bcmdDocappend = new QPushButton(U("문서 등록"), this);
    bcmdPicdelete = new QPushButton(U(" 삭제"), this);
    connect(bcmdPicsave, &QPushButton::clicked, this, [this] { bcmdPicsaveClick(); });
    connect(bcmdDocappend, &QPushButton::clicked, this, [this] { bcmdDocappendClick(); });
    connect(bcmdPicdelete, &QPushButton::clicked, this, [this] { bcmdPicdeleteClick(); });

    pnPreview = new QFrame(this);
    pnPreview->setObjectName(QStringLiteral("pnPreview"));
    pnPreview->setFrameShape(QFrame::StyledPanel);
    auto *pv = new QVBoxLayout(pnPreview);
    pv->setContentsMargins(2, 2, 2, 2);
    pv->addWidget(new QLabel(U("이미지 데이터 미리 보기"), pnPreview));
    svView = new QScrollArea(pnPreview);
    svView->setAlignment(Qt::AlignCenter);
    svView->setBackgroundRole(QPalette::Dark);
    imgView = new QLabel(svView);
    imgView->setObjectName(QStringLiteral("imgView"));
    imgView->setAlignment(Qt::AlignCenter);
    // A QLabel has no signal for a double click, so eventFilter catches it and prints the picture.
    imgView->installEventFilter(this);
    svView->setWidget(imgView);
    // ShowPicture sizes the label itself; with a resizable widget the scroll area would set the
    // size instead.
    svView->setWidgetResizable(false);
    pv->addWidget(svView, 1);
    auto *zoom = new QHBoxLayout;
    for (int tag = 0; tag < 7; ++tag) {
        RadioButton[tag] = new QRadioButton(U(kZoomLabels[tag]), pnPreview);
        zoom->addWidget(RadioButton[tag]);
        // clicked is not emitted by setChecked, so code that checks a button must set scale_ and
        // fit_ itself, as fqrPicAfterScroll does.
        connect(RadioButton[tag], &QRadioButton::clicked, this, [this, tag] { RadioButton1Click(tag); });
    }
    RadioButton[kZoomFitTag]->setChecked(true);
    zoom->addStretch();
    sbImgView = new QToolButton(pnPreview);
    sbImgView->setText(U("프린트"));
    sbImgView->hide();
    connect(sbImgView, &QToolButton::clicked, this, [this] { sbImgViewClick(); });
    zoom->addWidget(sbImgView);
    pv->addLayout(zoom);

    auto *left = new QVBoxLayout;
    left->addWidget(rdgPic, 1);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(U("내용"), this));
    titleRow->addWidget(dbePictitle, 1);
    titleRow->addWidget(bcmdPicsave);
    left->addLayout(titleRow);
    left->addWidget(DBText7);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bcmdDocappend);
    buttons->addWidget(bcmdPicdelete);
    buttons->addStretch();
    left->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addWidget(pnPreview, 2);
    pnPreview->setVisible(!Dm || Dm->UserSettings.is_pic_preview == 1);
}

// The dataset is a child object and is deleted only after this body has run. Its callbacks use the
// page, so they are taken off before Close.
TPicturePage::~TPicturePage()
{
    fqrPic->AfterScroll = nullptr;
    fqrPic->OnNewRecord = nullptr;
    fqrPic->Close();
}

void TPicturePage::EnterPage()
{
    LoadPictures();
}

// False keeps the page shown: the server refused the row and the typed text must not be lost. A
// Post that fails without an SQL error was refused before reaching the server, and that row is
// dropped.
bool TPicturePage::LeavePage()
{
    if (fqrPic->GetState() == SqlDataSet::State::Edit || fqrPic->GetState() == SqlDataSet::State::Insert) {
        if (!fqrPic->Post()) {
            // The server did not take it: what was typed stays.
            if (fqrPic->LastSqlError().isValid())
                return false;
            fqrPic->Cancel();
        }
    }
    fqrPic->Close();
    return true;
}

// Applies the user's rights and preview setting whenever the editor is shown. Without a data
// module deleting is off, while adding and the preview stay on.
void TPicturePage::EditorShown()
{
    pnPreview->setVisible(!Dm || Dm->UserSettings.is_pic_preview == 1);
    const bool canDelete = Dm && Dm->UserSettings.DELETEOK == 1;
    bcmdPicdelete->setEnabled(canDelete);
    bcmdDocappend->setEnabled(!Dm || Dm->UserSettings.WRITEOK == 1);
}

// Reloads the list for the contact's current row and goes to the last picture. The dataset is
// closed first, so an edit still pending there is not posted; LeavePage is the place that posts.
void TPicturePage::LoadPictures()
{
    SqlDataSet *contact = Contact();
    fqrPic->Close();
    // With no contact row the dataset stays closed, and ShowPreview then clears the picture of the
    // contact shown before.
    if (!contact || !contact->IsActive() || contact->RecordCount() == 0 || contact->RecNo() < 0) {
        ShowPreview();
        return;
    }
    fqrPic->SetSelectSql(QStringLiteral("SELECT * FROM pic WHERE addroid = ? ORDER BY oid"),
                         {contact->AsString(QStringLiteral("OID"))});
    if (fqrPic->Open() && fqrPic->RecordCount() > 0)
        fqrPic->Last();
    // Called directly so that the preview is also refreshed when the query failed or found no
    // rows.
    fqrPicAfterScroll();
}

// Every row starts at the best-fit zoom; a step chosen for one picture is not carried to the next.
void TPicturePage::fqrPicAfterScroll()
{
    if (fqrPic->IsActive() && fqrPic->RecordCount() > 0) {
        RadioButton[kZoomFitTag]->setChecked(true);
        scale_ = 1.0;
        fit_ = true;
    }
    ShowPreview();
}

// Starts from an empty picture, so a row without an image leaves nothing of the row before it. An
// image row whose file is not found shows the placeholder; a document row shows nothing.
void TPicturePage::ShowPreview()
{
    picture_ = QImage();
    previewFile_.clear();
    const bool hasRow = fqrPic->IsActive() && fqrPic->RecordCount() > 0 && fqrPic->RecNo() >= 0;
    const QString picname = hasRow ? fqrPic->AsString(QStringLiteral("PICNAME")) : QString();
    if (hasRow && IsPreviewPicture(picname)) {
        QString file = PictureRowFile(picname);
        if (file.isEmpty())
            file = GetExeSubPath(QStringLiteral("system"), QStringLiteral("noPicture_ext.jpg"));
        if (QFileInfo(file).isFile() && picture_.load(file))
            previewFile_ = file;
        else
            picture_ = QImage();
    }
    ShowPicture();
}

// Best fit shrinks but does not enlarge: in a view of 400 x 300 a picture of 800 x 400 becomes 400
// x 200, while one of 200 x 100 keeps its size. At any other step the size is multiplied, so a
// scale of 2.0 makes 800 x 400 into 1600 x 800.
QSize TPicturePage::PreviewSize() const
{
    if (picture_.isNull())
        return {};
    if (fit_) {
        const QSize room = svView->viewport()->size();
        if (picture_.width() <= room.width() && picture_.height() <= room.height())
            return picture_.size();
        return picture_.size().scaled(room, Qt::KeepAspectRatio);
    }
    return picture_.size() * scale_;
}

void TPicturePage::ShowPicture()
{
    if (picture_.isNull()) {
        imgView->setPixmap(QPixmap());
        imgView->resize(svView->viewport()->size());
        return;
    }
    const QSize size = PreviewSize();
    // PreviewSize has already kept the proportions, so the ratio is ignored here to reach exactly
    // that size. Scaling starts from the loaded picture each time, so repeated zooming does not
    // blur it.
    imgView->setPixmap(QPixmap::fromImage(picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    // The label is at least as large as the view, which keeps a small picture centred; a larger
    // one makes the scroll area show its bars.
    imgView->resize(size.expandedTo(svView->viewport()->size()));
}

// A tag outside ZoomSteps is ignored. The best-fit tag sets fit_, and its entry in ZoomSteps is
// not used as a factor.
void TPicturePage::RadioButton1Click(int tag)
{
    if (tag < 0 || tag >= int(ZoomSteps.size()))
        return;
    RadioButton[tag]->setChecked(true);
    fit_ = tag == kZoomFitTag;
    scale_ = fit_ ? 1.0 : ZoomSteps[tag];
    ShowPicture();
}

// Runs as the dataset's OnNewRecord hook and fills the keys that tie the row to the contact. The
// title is a default that bcmdDocappendClick replaces with the one from the dialog.
void TPicturePage::fqrPicNewRecord()
{
    SqlDataSet *contact = Contact();
    fqrPic->SetValue(QStringLiteral("OID"), NewPicOid(PicRowCounter));
    fqrPic->SetValue(QStringLiteral("ADDROID"), contact ? contact->AsString(QStringLiteral("OID")) : QString());
    if (Dm) {
        fqrPic->SetValue(QStringLiteral("USERID"), Dm->UserSettings.user_id);
        fqrPic->SetValue(QStringLiteral("OFFICEID"), Dm->UserSettings.officeid);
    }
    fqrPic->SetValue(QStringLiteral("TITLE"), U("사진 %1").arg(fqrPic->RecordCount() + 1));
}

void TPicturePage::dsPicStateChange()
{
    const SqlDataSet::State s = fqrPic->GetState();
    bcmdPicsave->setEnabled(s == SqlDataSet::State::Edit || s == SqlDataSet::State::Insert);
}

void TPicturePage::bcmdPicsaveClick()
{
    const SqlDataSet::State s = fqrPic->GetState();
    if (s == SqlDataSet::State::Edit || s == SqlDataSet::State::Insert)
        fqrPic->Post();
}

bool TPicturePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dbePictitle && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning true also keeps Enter from reaching the dialog around the page, where it could
        // press a default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter posts an edited title only; a new row waits for the save button.
            if (fqrPic->GetState() == SqlDataSet::State::Edit)
                fqrPic->Post();
            return true;
        }
    }
    if (watched == imgView && event->type() == QEvent::MouseButtonDblClick) {
        sbImgViewClick();
        return true;
    }
    return TEditorPage::eventFilter(watched, event);
}

// The best-fit size depends on the room in the view, so the picture is scaled again.
void TPicturePage::resizeEvent(QResizeEvent *event)
{
    TEditorPage::resizeEvent(event);
    ShowPicture();
}

// Prints the picture as loaded, whatever zoom is shown, and does nothing when there is none.
void TPicturePage::sbImgViewClick()
{
    if (!picture_.isNull())
        PrintPicture(picture_);
}

// Asks for a document, copies it into the document folder if wanted, and adds its PIC row. The
// copy comes before the row, so a failed copy leaves no row behind.
void TPicturePage::bcmdDocappendClick()
{
    SqlDataSet *contact = Contact();
    if (!contact || !contact->IsActive() || contact->RecordCount() == 0)
        return;
    TfrmOpen_document dialog(this);
    RunDialog(dialog);
    const int accepted = dialog.DocumentAccepted;
    const QString path = dialog.labFilename->text().trimmed();
    const QString fileName = path.isEmpty() ? QString() : QFileInfo(QDir::fromNativeSeparators(path)).fileName();
    const QString title = dialog.edTitle->text();
    const QString password = dialog.edPassword->text();
    const bool copy = dialog.cbCopy->isChecked();
    QString type = UpperExtension(fileName);
    // A row without a file extension whose title holds a web address gets the type "URL";
    // rdgPicDblClick opens it from the title when PICNAME is empty.
    if (type.isEmpty() && IsWebTitle(title))
        type = QStringLiteral("URL");
    if (accepted != 1)
        return;
    QString stored = path;
    if (copy) {
        const QString target = JoinPath(DocumentFolder(), SafeFileNamePart(fileName));
        // The conditions run in order, so the folder is created only when there is a name, a
        // folder setting and an existing source file.
        bool copied = !fileName.isEmpty() && !DocumentFolder().isEmpty() && QFileInfo(path).isFile()
                      && QDir().mkpath(DocumentFolder()) && IsInsideFolder(target, DocumentFolder());
        // A document already lying in the folder under this name is its own target; removing it
        // before the copy would lose it.
        if (copied && QFileInfo(path).canonicalFilePath() != QFileInfo(target).canonicalFilePath()) {
            QFile::remove(target);
            copied = QFile::copy(path, target);
        }
        if (!copied) {
            ShowMessage(U("원본자료를 문서저장 폴더로 복사 하는데 실패했습니다.문서저장 경로를 확인해 주세요%1")
                            .arg(DocumentFolder()),
                        this);
            return;
        }
        stored = target;
    }
    // Append needs an open dataset, and loading also selects the rows of the current contact.
    if (!fqrPic->IsActive())
        LoadPictures();
    // Append runs fqrPicNewRecord, so the values below must be set after it to replace its
    // defaults.
    if (!fqrPic->Append())
        return;
    fqrPic->SetValue(QStringLiteral("PICNAME"), stored);
    fqrPic->SetValue(QStringLiteral("TITLE"), title);
    fqrPic->SetValue(QStringLiteral("EXTNAME"), type);
    fqrPic->SetValue(QStringLiteral("PASSWD"), StoredDocumentPassword(password));
    // A refused row is cancelled so that the dataset returns to browsing instead of keeping a
    // half-entered row.
    if (!fqrPic->Post())
        fqrPic->Cancel();
    ShowPreview();
}

// Decides by the row's content: an image is printed, a web address is opened from the title, and
// anything else is opened as a file. For the last two a stored password must match first.
void TPicturePage::rdgPicDblClick()
{
    if (!fqrPic->IsActive() || fqrPic->RecordCount() == 0 || fqrPic->RecNo() < 0)
        return;
    const QString title = fqrPic->AsString(QStringLiteral("TITLE")).trimmed();
    const QString picname = fqrPic->AsString(QStringLiteral("PICNAME")).trimmed();
    if (IsPreviewPicture(picname)) {
        sbImgViewClick();
        return;
    }
    const QString stored = fqrPic->AsString(QStringLiteral("PASSWD")).trimmed();
    if (!stored.isEmpty()) {
        const std::optional<QString> typed = AskDocumentPassword(this);
        // Closing the password dialog gives no value and ends quietly; a wrong password gets a
        // message.
        if (!typed)
            return;
        QString replacement;
        if (!DocumentPasswordOpens(*typed, stored, &replacement)) {
            ShowMessage(U("문서 열람을 위한 비밀번호가 맞지 않습니다."), this);
            return;
        }
        // A password of older data, kept as typed, is replaced by its hash once it opened.
        if (!replacement.isEmpty() && fqrPic->Edit()) {
            fqrPic->SetValue(QStringLiteral("PASSWD"), replacement);
            if (!fqrPic->Post())
                fqrPic->Cancel();
        }
    }
    // A row that names a file is opened as that file even when its title holds an address.
    if (picname.isEmpty() && IsWebTitle(title)) {
        const int at = title.toLower().indexOf(QLatin1String("http"));
        OpenWebAddressOrTell(title.mid(at), U("열 수 없는 주소입니다."), this);
        return;
    }
    OpenDocumentRow(picname);
}

// Opens the file only after three tests in turn: it exists, it is not an executable, and it lies
// in the photo or document folder. Each refusal has its own message.
void TPicturePage::OpenDocumentRow(const QString &picname)
{
    const QString file = PictureRowFile(picname);
    if (file.isEmpty()) {
        ShowMessage(U("선택된 문서 파일이 없습니다."), this);
        return;
    }
    if (IsExecutableFile(file)) {
        ShowMessage(U("실행 파일은 열 수 없습니다."), this);
        return;
    }
    if (!InsideFileFolders(file)) {
        ShowMessage(U("사진 폴더나 문서 폴더 밖의 파일은 열 수 없습니다."), this);
        return;
    }
    // The callback is handed to OpenAttachedFile and may run after the page is gone; the guarded
    // pointer is then null and the message appears without an owner.
    const QPointer<QWidget> owner(this);
    const auto tell = [file, owner] { ShowMessage(NoProgramText(file), owner.data()); };
    if (!OpenAttachedFile(file, {PhotoFolder(), DocumentFolder()}, tell))
        tell();
}

// The right to delete is tested here again besides the button's enabled state. Without a confirmed
// answer neither file nor row is touched.
void TPicturePage::bcmdPicdeleteClick()
{
    if (!fqrPic->IsActive() || fqrPic->RecordCount() == 0 || fqrPic->RecNo() < 0 || !Dm
        || Dm->UserSettings.DELETEOK != 1)
        return;
    const DeleteAttachmentAnswer answer = AskDeleteAttachment(this);
    if (!answer.confirmed)
        return;
    // The file name is read from the row, so the file must be handled before the row is deleted.
    if (answer.deleteFile) {
        const QString file = PictureRowFile(fqrPic->AsString(QStringLiteral("PICNAME")));
        if (!file.isEmpty()) {
            // Only a file of the photo or the document folder goes; any other is left alone.
            if (InsideFileFolders(file))
                QFile::remove(file);
            else
                ShowMessage(U("사진 폴더나 문서 폴더 밖의 파일은 삭제하지 않습니다. 목록에서만 제거합니다."), this);
        }
    }
    fqrPic->Delete();
    ShowPreview();
}

// Registers a factory under the page's name; each call of it makes a new page owned by the widget
// passed in.
void RegisterPicturePage()
{
    RegisterEditorPage(QStringLiteral("tsPic"), [](QWidget *owner) -> TEditorPage * { return new TPicturePage(owner); });
}
