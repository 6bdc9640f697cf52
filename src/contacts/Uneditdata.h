#pragma once
// Unit Uneditdata: "자료 편집", the record editor of one contact. It owns no rows: its data
// source is the caller's ADDR dataset (the contact list's fqrData, or a dataset of one
// contact that the call log or the schedule opens), so its saves pass that dataset's rules.
// Besides the contact's own fields (page tsData) it hosts the call, cash and picture pages
// that their subsystems register by name (core/ui/Uneditorpage.h).
#include "core/data/Unrecords.h"
#include "core/data/Unsubdatabase.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Ununsavedwork.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class ContactListSource;
class DbLineEdit;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class SqlDataSet;
class TEditorPage;
class TfrmGetZip;

// The 17 columns a copy as new carries into the new row, in the order of ContactCopyArea.
const QStringList &ContactCopyColumns();
// The copy area from the dataset's current row (each value whole) and back into the row
// being entered; Put puts a browsing dataset into append (empty) or edit first.
void TakeContactCopyValues(const SqlDataSet &dataSet, ContactCopyArea &area);
void PutContactCopyValues(SqlDataSet &dataSet, const ContactCopyArea &area);

// Where the editor goes: the main window's frame, the desktop's height, the editor's width
// and the setting form_edit_position (0 left, 1 right, else centred on the main window).
QRect EditorGeometry(const QRect &mainWindow, int desktopHeight, int editorWidth, int formEditPosition);
// A window's rectangle moved (and, only when it is larger, shrunk) so that it lies inside
// the screen's available area: a window whose close button is off the screen cannot be closed.
QRect KeepInsideScreen(const QRect &wanted, const QRect &available);

// CONCERNS after choosing CONCERN1 `value`: the value as the first line before the groups
// already listed when no line equals it (letter case aside), every line ended by CR LF;
// unchanged otherwise (and for an empty value).
QString MergeConcernLine(const QString &concerns, const QString &value);

// What a resident registration number of exactly 13 digits gives: the dashed form
// "yymmdd-nnnnnnn", the sex ("+" for an odd gender digit, "-" for an even one) and the
// birthday "CCyy-mm-dd" (19 for gender digits 1, 2, 5, 6; 20 for 3, 4, 7, 8; 18 for 9 and 0),
// which is empty when the calendar does not accept it. Nothing for any other count of digits.
struct ResidentNumber
{
    QString dashed;
    QString sex;
    QString birthday;
    bool birthdayValid = false;
};
std::optional<ResidentNumber> ParseResidentNumber(const QString &text);

class TfrmEditdata : public QDialog, public TUnsavedWork
{
    Q_OBJECT
public:
    // The contact list that is open (the open-window slot) becomes the source; otherwise
    // the opener binds its own dataset with SetContactDataSet before showing.
    explicit TfrmEditdata(QWidget *owner = nullptr, bool useOpenList = true);
    ~TfrmEditdata() override; // FormDestroy

    void SetContactDataSet(SqlDataSet *dataSet);
    SqlDataSet *ContactDataSet() const { return dsData_; }

    // Private state of the form (public for the openers and tests).
    ContactListSource *SourceList = nullptr; // the open contact list whose rows are edited
    CustomerSummary DuplicateSummary;
    FoundCustomerQuery DuplicateQuery;
    unsigned char RecordTouched = 0;
    unsigned char UserFieldsChanged = 0;

    // Pages.
    QTabWidget *pcEdit = nullptr;
    QWidget *tsData = nullptr;
    QWidget *tsCti = nullptr;
    QWidget *tsCash = nullptr;
    QWidget *tsPic = nullptr;
    TEditorPage *PageOf(QWidget *tab) const;
    bool PagePending() const;

    // Command bar.
    QFrame *pnCommand = nullptr;
    QPushButton *bcmdAppend = nullptr;
    QFrame *dbngMove = nullptr;
    QToolButton *nbFirst = nullptr;
    QToolButton *nbPrior = nullptr;
    QToolButton *nbNext = nullptr;
    QToolButton *nbLast = nullptr;
    QPushButton *bcmdCopy = nullptr;
    QFrame *pnCti = nullptr;
    QPushButton *bcmdDelete = nullptr;
    QPushButton *bcmdSave = nullptr;
    QPushButton *bcmdPrint = nullptr;
    QPushButton *bcmdClose = nullptr;

    // Date strip.
    QFrame *pnWdateinfo = nullptr;
    QLabel *DBText1 = nullptr; // EDATE
    QLabel *DBText2 = nullptr; // WDATE
    QLabel *labDdname = nullptr;
    QComboBox *dbcUser = nullptr;

    // Fields of the data page.
    DbLineEdit *dbeName = nullptr;
    DbLineEdit *DBEdit2 = nullptr; // NAMECODE
    DbLineEdit *dbeNuminno = nullptr;
    QCheckBox *cbSex = nullptr;
    DbLineEdit *dbePhone = nullptr;
    DbLineEdit *dbeTel1 = nullptr;
    DbLineEdit *dbeTel2 = nullptr;
    DbLineEdit *dbeTel3 = nullptr;
    DbLineEdit *dbeTel301 = nullptr;
    DbLineEdit *dbeFax = nullptr;
    DbLineEdit *dbeEmail = nullptr;
    DbLineEdit *dbeHomepg = nullptr;
    DbLineEdit *dbeZip1 = nullptr;
    DbLineEdit *dbeAddr11 = nullptr;
    DbLineEdit *dbeAddr12 = nullptr;
    DbLineEdit *dbeZip2 = nullptr;
    DbLineEdit *dbeAddr21 = nullptr;
    DbLineEdit *dbeAddr22 = nullptr;
    QButtonGroup *dbrgPrn = nullptr;
    DbLineEdit *dbeOffice = nullptr;
    DbLineEdit *dbePart = nullptr;
    DbLineEdit *dbeDuty = nullptr;
    DbLineEdit *dbeUpmoo = nullptr;
    DbLineEdit *DBEdit3 = nullptr; // SEEKSTR
    QComboBox *dbcConcern1 = nullptr;
    QComboBox *dbcConcern2 = nullptr;
    QComboBox *dbcJonching = nullptr;
    DbLineEdit *dbeBirthday = nullptr;
    QCheckBox *dcbBirthdaychk = nullptr;
    QCheckBox *dcbMarrychk = nullptr;
    DbLineEdit *dbeMarryday = nullptr;
    QCheckBox *dcbMarrydaychk = nullptr;
    DbLineEdit *edExtdate0 = nullptr;
    DbLineEdit *edExtdate1 = nullptr;
    std::array<QComboBox *, 5> dbcUserfld{};
    QPlainTextEdit *dbmmMemo0 = nullptr;
    QLabel *imgPhoto = nullptr;

    // Caption labels.
    QLabel *labConcern = nullptr;
    QLabel *labConcerns = nullptr;
    QLabel *labJonching = nullptr;
    QLabel *labOffice = nullptr;
    QLabel *labBranch = nullptr;
    QLabel *labDuty = nullptr;
    QLabel *labUpmoo = nullptr;
    QLabel *labSeekstr = nullptr;
    QLabel *labExtdate0 = nullptr;
    QLabel *labExtdate1 = nullptr;
    std::array<QLabel *, 5> labExtstr{};
    QLabel *labExttitle = nullptr;

    // Buttons of the data page.
    QToolButton *sbBirthday = nullptr;
    QToolButton *sbMarryday = nullptr;
    QToolButton *sbExtdate0 = nullptr;
    QToolButton *sbExtdate1 = nullptr;
    QToolButton *sbAddrhome = nullptr;
    QToolButton *sbAddrOffice = nullptr;
    QToolButton *sbHomepage = nullptr;
    QToolButton *sbEmail = nullptr;
    QToolButton *sbSms = nullptr;
    QToolButton *sbSeek_map = nullptr;
    QToolButton *sbSeek_map2 = nullptr;
    QToolButton *sbMemozoom = nullptr;
    QToolButton *sbTimeadd = nullptr;
    QToolButton *sbConcerns = nullptr;
    QToolButton *sbFax = nullptr;
    QToolButton *sbImg = nullptr;
    QToolButton *sbPicdel = nullptr;
    QToolButton *sbPhotozoom = nullptr;
    QToolButton *sbPhoto_path = nullptr;
    QToolButton *sbPhoto_path_option = nullptr;
    QMenu *pmMemo = nullptr;
    QAction *nnDate = nullptr;
    QAction *nnTime = nullptr;
    QAction *nnDatetime = nullptr;
    QAction *N6 = nullptr; // copy
    QAction *N7 = nullptr; // paste
    QAction *N8 = nullptr; // delete
    QAction *N9 = nullptr; // cut

    // Operations.
    void PlaceWindow();
    // The frame around the editor as the window system draws it (none known before it shows).
    QMargins FrameMargins() const;
    void ApplyFieldCaptions();
    void ShowRecordTitle();
    void SetEditMode();
    void SaveRecord();
    void CancelEdit();
    void TakeCopyValues();
    void PutCopyValues();
    void FillUserFieldLists();
    void LookupAddress(const QString &word, const QString &zipField, const QString &lineField,
                       const QString &detailField);
    // Shows every field of the current row in its control again.
    void ReloadControls();

    // Handlers.
    void FormShow();
    // False when the window must stay open (input the save rules refused).
    bool FormClose();
    // The row being typed at the end of the program, asked for as the window's close does.
    bool HasUnsavedWork() const override;
    Settled SettleUnsavedWork() override;
    bool SaveUnsavedWork() override;
    QString UnsavedWorkName() const override;
    bool DraftOfUnsavedWork(WorkDraft &draft) const override;
    bool SideDraftOfUnsavedWork(WorkDraft &draft) const override;
    void reject() override;
    void bcmdAppendClick();
    void bcmdCopyClick();
    void bcmdDeleteClick();
    void bcmdSaveClick();
    void bcmdCloseClick();
    void dsDataStateChange();
    // False when the page keeps an edit the server did not take (it stays the page shown).
    bool pcEditChanging(QWidget *leaving);
    void pcEditChange();
    void dbcConcern1Change();
    void dsDataDataChange(const QString &field);
    void dcbMarrychkClick();
    void sbBirthdayClick();
    void sbMarrydayClick();
    void sbExtdate0Click();
    void sbExtdate1Click();
    void DBText2Click();
    void sbAddrhomeClick();
    void sbAddrOfficeClick();
    void dbeAddr11KeyPress();
    void dbeAddr21KeyPress();
    void sbHomepageClick();
    void sbEmailClick();

    // Duplicate checks on leaving a field.
    void Already_chk_name();
    void Already_chk(QLineEdit *phone);
    void Already_chk_email();
    void Already_chk_namecode();
    void dbeNuminnoExit();
    void dbeFaxExit();
    // Choice of the duplicate dialog: 0 drop the input, 1 go on, 2 drop it and list the matches.
    int AskDuplicate(const QStringList &others, const QString &word);
    void ListDuplicates();

    // Actions handed to other windows.
    void bcmdPrintClick();
    void sbSmsClick();
    // The map page of the home (tag 1) or office (any other tag) address shown.
    void sbSeek_mapClick(int tag);
    void sbMemozoomClick();
    void sbTimeaddClick();
    void nnDateClick();
    void nnTimeClick();
    void nnDatetimeClick();
    void sbConcernsClick();
    void labConcernClick();
    void labJonchingClick();
    void sbFaxClick();
    void sbPhotozoomClick();
    void sbPhoto_pathClick();
    void Label18Click(); // the user-defined fields

    // How the postal lookup and the folder open; tests replace them (web pages, map pages
    // and mail go through the desktop opener of core/shell/Unhandoff.h).
    std::function<void(TfrmGetZip &)> RunZipDialog;
    std::function<void(const QString &folder)> OpenFolder;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMargins lastFrameMargins_;
    QHash<QString, QVariant> editStartValues_;
    void BuildCommandBar();
    void BuildDataPage();
    void BuildPages();
    void BindControls();
    DbLineEdit *NewEdit(const QString &field, const QString &name, int maxBytes = 0);
    QComboBox *NewCombo(const QString &field, const QString &name);
    QCheckBox *NewCheck(const QString &field, const QString &caption, const QString &on, const QString &off);
    // Writes a field as the editor itself does (a picker, a lookup, a rule): the dataset goes
    // into edit first, and the controls show the new value.
    bool WriteField(const QString &field, const QString &value);
    bool Editing() const;
    bool Inserting() const;
    // Saves or drops the typed row as answered; false while it stays (kept, or refused).
    bool SettleInput(SaveAnswer answer);
    bool CallRegistrationPending() const;
    void FindDuplicates(const QString &column, const QString &value, int mode, const QString &word);
    void PickInto(const QString &field);
    void AddressLineEnter(QLineEdit *line, QLineEdit *detail, const QString &zipField, const QString &lineField,
                          const QString &detailField);
    QWidget *currentPage_ = nullptr;
    QWidget *enteredPage_ = nullptr; // the page whose rows are loaded
    QPointer<SqlDataSet> dsData_;
    QList<std::function<void()>> loaders_;
    bool loading_ = false;
    bool checking_ = false;
    int lastChoice_ = -1;
    bool closing_ = false;
    bool writable_ = true;
};

// The one record editor while it exists.
extern QPointer<TfrmEditdata> frmEditdata;

// Opens the editor on the contact `oid` of an ADDR dataset of its own, on the page named
// (empty: the data page); returns the editor's RecordTouched. With an editor already open
// it is brought to the front and false is returned.
bool OpenEditorOnContact(QWidget *owner, const QString &oid, const QString &pageName);

// Opens the editor from the contact list on the list's rows: `prepare` moves them to the row to
// edit (a new row, a copy) once the editor is bound to them, and false from it shows nothing.
// With an editor already open it is brought to the front instead.
void OpenEditorOnList(QWidget *owner, const std::function<bool(TfrmEditdata &)> &prepare);
// The same for a new contact: `prepare` puts the rows into insert (empty, or with the values a
// copy carries). The editor opens only on that new row: with an editor already open, or when
// the rows are not entering a new row after `prepare`, the user is told and nothing opens, so
// a "new" contact can never be saved over an existing one.
void OpenEditorToAdd(QWidget *owner, const std::function<bool(TfrmEditdata &)> &prepare);
// "새 자료를 등록할 수 없습니다. ..." naming why.
QString AddRefusedText(bool editorOpen);

// How the openers show the editor (modally by default); tests replace it. An empty function
// restores the default.
void SetEditorRunner(std::function<void(TfrmEditdata &)> runner);
void RunEditor(TfrmEditdata &editor);
