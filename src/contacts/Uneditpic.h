#pragma once
// Unit Uneditpic: the pictures and documents of a contact, the record editor's page "tsPic"
// "사진/문서". Rows of table PIC, one per file or web address, with a preview of picture
// files and its zoom steps, title editing, document registration (optionally copied into
// the document folder), opening with the reading password, and deletion that may take the
// file along. Beside the page, what the editor's data page needs for the contact's own photo
// (column PICTURE): its file, choosing a new one, dropping it.
//
// Files named by the database are trusted only inside their folders: a file is deleted only
// inside the photo or the document folder, opened only there and never when it is a program.
// Reading passwords are kept as salted hashes; a clear value of older data still opens once
// and is then replaced by its hash.
#include "core/ui/Uneditorpage.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class DataSetModel;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableView;
class QToolButton;
class SqlDataSet;

// ---------------------------------------------------------------- files and names

// The photo folder and the document folder (photo_path and doc_path of the database paths).
QString PhotoFolder();
QString DocumentFolder();

// A text as a part of a file name: path separators, the characters Windows refuses
// (: * ? " < > |), control characters and a leading dot become '_'.
QString SafeFileNamePart(const QString &text);

// The PICTURE value of a photo chosen at `when`: "%-10s%8s_%6s" of the name cut to 8 CP949
// bytes on a whole character (blanks trimmed, made safe for a file name), "yyyyMMdd" and
// "HHmmss". The name part is padded with blanks to 10 CP949 bytes, so the value contains blanks.
QString ContactPhotoName(const QString &name, const QDateTime &when);

// The file of a contact's photo ("<photo folder>/<PICTURE>.JPG", any case of the extension),
// or an empty text when PICTURE is empty or no such file exists inside the photo folder.
QString ContactPhotoFile(const QString &picture);
// What the editor's photo box shows for PICTURE: its photo file, else "System/NoPicture.JPG"
// of the program folder when that exists, else an empty text (an empty box).
QString ContactPhotoToShow(const QString &picture);

// The file a PIC row's PICNAME names, looked for as stored, then in the photo folder, then
// in the document folder (a bare name or the name part of a full path); empty when none of
// them exists.
QString PictureRowFile(const QString &picname);
// True when PICNAME names a picture the preview shows (".jpg", ".bmp" or ".gif" in it).
bool IsPreviewPicture(const QString &picname);

// `AddPictureRow`: one PIC row for the contact: TITLE "사진", PICNAME the path, EXTNAME its
// extension in upper case with the dot, the logged-in user's USERID and OFFICEID. False
// when the insert failed (the caller goes on: the photo is set, only not listed).
bool AddPictureRow(const QString &contactOid, const QString &path);

// `sbImgClick` without its file chooser: copies `chosenFile` into the photo folder as the
// new PICTURE of the contact's current row (the row is put into edit, not posted), deletes
// the old print copy, writes the new print copy from `shown` (the photo as the box shows it;
// a null image: the picture itself) and lists the photo as a PIC row. The editor's own message
// texts are shown on failure; nothing is changed when the copy fails.
bool SetContactPhoto(SqlDataSet &contact, const QString &chosenFile, const QDateTime &when,
                     const QImage &shown = QImage(), QWidget *owner = nullptr);
// `sbImgClick` whole: the name check, the file chooser in photo_path_man, SetContactPhoto,
// photo_path_man remembered. Returns true when PICTURE changed.
bool ChooseContactPhoto(SqlDataSet &contact, QWidget *owner);
// `sbPicdelClick`: after "확인" PICTURE is emptied in the pending edit and the print copy
// deleted; the picture file and its PIC row stay. True when PICTURE changed.
bool DropContactPhoto(SqlDataSet &contact, QWidget *owner);
// `sbPhotozoomClick`: hands the photo to the desktop's picture program, or says that there
// is none.
void OpenContactPhoto(SqlDataSet &contact, QWidget *owner);
// `sbPhoto_pathClick`: opens the contact's folder (PICPATH; when it is no folder,
// working_photo_path; else the home folder) in the desktop's file manager.
void OpenContactFolder(SqlDataSet &contact);
// `sbPhoto_path_optionClick`: the customer-folder dialog with PICPATH; on "적용" PICPATH is
// written and the row posted. True when it was.
bool ChooseContactFolder(SqlDataSet &contact, QWidget *owner);

// Tests replace the file chooser of ChooseContactPhoto (it gets the start folder, returns
// the chosen file or an empty text); an empty function restores the real one.
void SetPhotoFileChooser(std::function<QString(QWidget *, const QString &)> chooser);
// Tests replace the desktop's handler of OpenContactFolder; an empty function restores it.
void SetContactFolderOpener(std::function<bool(const QString &)> opener);

// ---------------------------------------------------------------- the page

// The zoom steps of the preview by button tag; tag 3 ("최적") fits the picture into the view.
inline constexpr std::array<double, 7> ZoomSteps = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 4.0};
inline constexpr int kZoomFitTag = 3;

class TPicturePage : public TEditorPage
{
    Q_OBJECT
public:
    explicit TPicturePage(QWidget *owner = nullptr);
    ~TPicturePage() override;

    int PicRowCounter = 0; // rows added by this page and by the photo button

    SqlDataSet *fqrPic = nullptr;
    DataSetModel *dsPic = nullptr;
    QTableView *rdgPic = nullptr;
    QLineEdit *dbePictitle = nullptr;
    QPushButton *bcmdPicsave = nullptr;
    QLabel *DBText7 = nullptr; // PICNAME of the current row
    QPushButton *bcmdDocappend = nullptr;
    QPushButton *bcmdPicdelete = nullptr;
    QFrame *pnPreview = nullptr;
    QScrollArea *svView = nullptr;
    QLabel *imgView = nullptr;
    std::array<QRadioButton *, 7> RadioButton{};
    QToolButton *sbImgView = nullptr; // hidden: the same as a double click on the preview

    void EnterPage() override; // LoadPictures
    bool LeavePage() override; // posts a pending title edit, closes the rows
    void EditorShown() override;

    void LoadPictures();
    void ShowPreview();
    void RadioButton1Click(int tag);
    void fqrPicAfterScroll();
    void fqrPicNewRecord();
    void dsPicStateChange();
    void bcmdPicsaveClick();
    void bcmdDocappendClick();
    void rdgPicDblClick();
    void bcmdPicdeleteClick();
    void sbImgViewClick();

    // The preview: the file shown (empty when none), the scale and the fit mode.
    const QString &PreviewFile() const { return previewFile_; }
    double PreviewScale() const { return scale_; }
    bool PreviewFits() const { return fit_; }
    // The size the preview shows the picture at.
    QSize PreviewSize() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowPicture();
    // Opens a document row's file through the desktop: only inside the folders and never a
    // program; says so when it refuses.
    void OpenDocumentRow(const QString &picname);

    QImage picture_;
    QString previewFile_;
    double scale_ = 1.0;
    bool fit_ = true;
};

// Registers the page as "tsPic" of the record editor.
void RegisterPicturePage();
