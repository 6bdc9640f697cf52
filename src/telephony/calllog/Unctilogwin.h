#pragma once
// The call and consultation log "◈  통화 / 상담 관리  ◈": the list window of tag 12 over table
// CTI. The user filters the rows, edits a row's consultation fields, adds manual rows, plays
// and saves recordings, dials a row's number back, opens or creates the row's contact,
// deletes rows with their recordings, exports and prints the list. Also the delete chooser
// "자료 삭제 대상 선택" the contact editor's call page uses too.
#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Unsubdatabase.h"
#include "core/shell/Unlistwindow.h"
#include "core/ui/Ununsavedwork.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;
class ReadAgainWhenBack;
class SqlDataSet;
class TCallLogReport;

class TfrmCtilogdelete_mode : public QDialog
{
    Q_OBJECT
public:
    enum Mode { Cancelled = -1, Current = 0, Marked = 1, Listed = 2 };
    explicit TfrmCtilogdelete_mode(QWidget *owner = nullptr);
    int DeleteMode = Cancelled;
    QRadioButton *rbAlone = nullptr;
    QRadioButton *rbBlock = nullptr;
    QRadioButton *rbSelect = nullptr;
    QPushButton *bcmdDelete = nullptr;
    QPushButton *bcmdCancel = nullptr;
    void bcmdDeleteClick();

protected:
    void showEvent(QShowEvent *event) override;
};
// Shows the chooser; its answer. Tests replace it.
using DeleteModeChooser = std::function<int(QWidget *owner)>;
void SetDeleteModeChooser(DeleteModeChooser chooser);
int ChooseCallDeleteMode(QWidget *owner);

// The grid model of the call lists: the dataset's columns plus "TIMES" (통화시간), and the
// colours of the rows.
class CallLogModel : public DataSetModel
{
    Q_OBJECT
public:
    using DataSetModel::DataSetModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QString FieldAt(const QModelIndex &index) const;
    // The user's caption of a column (CONCERN1, CONCERN2) over the designed title.
    void SetCaption(int column, const QString &caption);

private:
    QHash<int, QString> captions_;
};
// Draws the call grids: marked rows, the SUBAL and recording colours, the current row.
void InstallCallGridColours(QTableView *grid);

// The open dataset's rows as the call-log report prints them, with its period.
std::unique_ptr<TCallLogReport> MakeCallLogReport(const QDateTime &from, const QDateTime &to, SqlDataSet &rows);
// How a report is shown; tests replace it (they write it to PDF).
using CallReportPreview = std::function<void(TCallLogReport &report, QWidget *parent)>;
void SetCallReportPreview(CallReportPreview preview);
void PreviewCallLogReport(TCallLogReport &report, QWidget *parent);

// The keys of every listed row of the dataset, in order.
QStringList ListedCallOids(SqlDataSet &rows);

// Asks "확인" with the count of rows about to go; true for yes.
bool ConfirmCallDelete(int rows, QWidget *parent);

// What the call lists share.
// Posts a row being edited or inserted; a refused post is shown. True when nothing is pending.
bool PostCallRow(SqlDataSet &rows, QWidget *parent);
// The fields of a call row that its user types: the note, the person in charge, the state and
// the two memos.
const QStringList &TypedCallFields();
// The typed fields of the current row as read, taken when its edit begins.
QHash<QString, QVariant> TypedCallFieldsAsRead(const SqlDataSet &rows);
// The call row being typed in `rows` as a local draft for the next start ("callnote"): a note
// typed over a stored call (only what differs from `readAt`), or a call row added by hand,
// whole. False when no row is being typed.
bool CallRowDraft(const SqlDataSet &rows, const QHash<QString, QVariant> &readAt, WorkDraft &draft);
// The rows of the chooser's answer (current, marked, listed), asked "확인" with their count,
// deleted with their recordings in `recFolder` (empty: the files stay); `reload` lists
// again. Messages as the lists give them. False when nothing was deleted.
struct CallDeleteChoice
{
    int mode = -1;
    QString current;
    QStringList marked;
    QStringList listed;
};
bool DeleteChosenCalls(const CallDeleteChoice &choice, const QString &recFolder, QWidget *parent,
                       const std::function<void()> &reload);
// "녹취 파일 다른이름으로 저장": copies the row's recording to the target the user picks.
void SaveRecordingAs(const QString &recfile, const std::function<QString(QWidget *)> &chooseTarget,
                     const QString &missingText, QWidget *parent);
// The call-state pick list edited, and the combo boxes refilled keeping their texts.
void EditCallStates(QWidget *owner, const QList<QComboBox *> &combos);

class TfrmCtiLog : public QWidget, public TListWindow, public TUnsavedWork
{
    Q_OBJECT
public:
    explicit TfrmCtiLog(QWidget *parent = nullptr);
    ~TfrmCtiLog() override;

    // Search panel.
    QDateTimeEdit *dtpStart = nullptr;
    QDateTimeEdit *dtpEnd = nullptr;
    QButtonGroup *rgSubal = nullptr; // 0 "전체", 1 "수신", 2 "걸기", 3 "일반", 4 "기타"
    QComboBox *cblState = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edTel = nullptr;
    QComboBox *cblDamdang = nullptr;
    QComboBox *cblConcern1 = nullptr;
    QComboBox *cblConcern2 = nullptr;
    QLabel *labConcern1 = nullptr;
    QLabel *labConcern2 = nullptr;
    QLineEdit *edDoc = nullptr;
    QPushButton *bcmdSeek = nullptr;
    QPushButton *bcmdClear = nullptr;
    QPushButton *bcmdPrint = nullptr;
    QPushButton *bcmdExcel = nullptr;
    QLabel *labCount = nullptr; // how many rows are listed

    // Grid.
    QTableView *rdgLog = nullptr;
    CallLogModel *model = nullptr;

    // Row panel.
    QLineEdit *dbeDoc = nullptr;
    QComboBox *dbclDamdang = nullptr;
    QLabel *labState = nullptr; // "상태 [▼]": the pick-list editor
    QComboBox *dbclState = nullptr;
    QLabel *labCSTime = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;
    QPlainTextEdit *DBMemo2 = nullptr;
    QToolButton *sbHangup = nullptr;
    QPushButton *sbPlay = nullptr;
    QPushButton *bcmdCtidelete = nullptr;
    QPushButton *bcmdCtisave = nullptr;
    QPushButton *bcmdCtiappend = nullptr;

    // Context menu.
    QMenu *pmLog = nullptr;
    QAction *nnCustomer = nullptr;
    QAction *nnPlay = nullptr;
    QAction *nnRename = nullptr;
    QAction *nnHangup = nullptr;
    QAction *nnDelete = nullptr;
    QAction *nnPrint = nullptr;
    QAction *nnPositionsave = nullptr;

    SqlDataSet *fqrLog = nullptr;
    SqlCondition CallLogFilterNow; // the filter of the last search
    QDateTime ListedFrom, ListedTo; // its period

    // The target of "녹취 파일 다른이름으로 저장"; by default the save dialog. Tests replace it.
    std::function<QString(QWidget *)> chooseSaveTarget;

    void FormShow();
    void bcmdSeekClick();
    void bcmdClearClick();
    void OpenLog();
    void cblConcern2Enter();
    void FollowCurrentRow();
    void bcmdCtiappendClick();
    void bcmdCtisaveClick();
    void labStateClick();
    void nnPlayClick();
    void nnRenameClick();
    void sbHangupClick();
    void rdgLogDblClick();
    void bcmdCtideleteClick();
    void bcmdExcelClick();
    void bcmdPrintClick();
    void nnPositionsaveClick();
    void FormClose();

    // The rows marked with Ctrl or Shift, in list order.
    QList<int> MarkedRows() const;
    int CurrentRow() const;
    bool DialButtonVisible() const;

    // A call's note or a call row added by hand, not yet saved: asked for at the program's end,
    // kept as a draft where no one can be asked and the server does not take it.
    bool HasUnsavedWork() const override;
    Settled SettleUnsavedWork() override;
    bool SaveUnsavedWork() override;
    QString UnsavedWorkName() const override;
    bool DraftOfUnsavedWork(WorkDraft &draft) const override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildSearchPanel(class QVBoxLayout *layout);
    void BuildRowPanel(class QVBoxLayout *layout);
    void BindEditors();
    void LoadEditors();
    void EditField(const QString &field, const QString &text);
    bool PostPending();
    void UpdateButtons();
    void NewContactFromRow(const QString &name, const QString &number);
    void RestoreGridLayout();
    void OfferDrafts();
    bool shown_ = false;
    bool loading_ = false;
    QHash<QString, QVariant> editStart_; // the typed fields as read when the edit began
    // The search a lost connection kept from its rows: run again once the connection is back.
    ReadAgainWhenBack *openAgain_ = nullptr;
    bool closed_ = false;
};

// Registers the call log (tag 12) and the call statistics (tag 15).
void RegisterCallLogWindows();
