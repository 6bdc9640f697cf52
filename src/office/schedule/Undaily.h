#pragma once
// The schedule window "일정관리" (list window of tag 4 in the main window's panel): the day
// page with the small calendar, the day's appointments and its rich-text memo, and the month
// page with every day's birthdays, wedding days, user dates, appointments, memos and holidays.
#include "core/data/Undataset.h"
#include "core/shell/Unlistwindow.h"
#include "core/ui/Ununsavedwork.h"
#include "office/schedule/Undailymonth.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <array>
#include <optional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class QTextDocument;
class QToolButton;
class DataSetModel;
class DbRichEdit;
class RichTextToolbar;
class SqlDataSet;
class TDayCalendar;
class TfrmDailyEdit;
class TDailyReport;
class TMonthReport;

// The month table rmtbMonth as a model: seven weekday columns of texts, coloured as the
// month grid draws them. Role kOidRole gives a cell's record OID, kKindRole its item kind.
class MonthTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kOidRole = Qt::UserRole + 1;
    static constexpr int kKindRole = Qt::UserRole + 2;

    using QAbstractTableModel::QAbstractTableModel;
    void SetRows(QVector<daily::MonthRow> rows);
    const QVector<daily::MonthRow> &Rows() const { return rows_; }
    void Clear() { SetRows({}); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVector<daily::MonthRow> rows_;
};

class TfrmDaily : public QWidget, public TListWindow, public TUnsavedWork
{
    Q_OBJECT
public:
    explicit TfrmDaily(QWidget *owner = nullptr);
    ~TfrmDaily() override;

    // Pages.
    QTabWidget *pcDaily = nullptr;
    QWidget *tsDay = nullptr;
    QWidget *tsMonth = nullptr;
    // The date panel (day page) and its twins on the month page.
    QToolButton *sbYear_before = nullptr;
    QToolButton *sbMonth_before = nullptr;
    QToolButton *sbMonth_next = nullptr;
    QToolButton *sbYear_next = nullptr;
    QToolButton *sbYear_before1 = nullptr;
    QToolButton *sbMonth_before1 = nullptr;
    QToolButton *sbMonth_next1 = nullptr;
    QToolButton *sbYear_next1 = nullptr;
    QLabel *lbYear = nullptr;
    QLabel *lbMon = nullptr;
    QLabel *lbDay = nullptr;
    QLabel *lbYear1 = nullptr;
    QLabel *lbMon1 = nullptr;
    QComboBox *cbYear = nullptr;
    QComboBox *cbMonth = nullptr;
    TDayCalendar *sgCalender = nullptr;
    // Appointments.
    SqlDataSet *fqrDaily = nullptr;
    DataSetModel *dsDaily = nullptr;
    QTableView *rdgTime = nullptr;
    QPushButton *bcmdAppend = nullptr;
    QPushButton *bcmdEdit = nullptr;
    QPushButton *bcmdSave = nullptr;
    QPushButton *bcmdDelete = nullptr;
    QPushButton *sbPrint = nullptr;
    // The day memo.
    SqlDataSet *fqrDailymm = nullptr;
    DbRichEdit *rdbMemo = nullptr;
    RichTextToolbar *memoToolbar = nullptr;
    QToolButton *sbDeletemm = nullptr;
    QToolButton *sbTimeadd = nullptr;
    QToolButton *sbPrintMemo = nullptr;
    QMenu *puEdit = nullptr;
    // View options of the month page and their twins on the day page.
    QCheckBox *cbBirthday = nullptr;
    QCheckBox *cbMarryday = nullptr;
    QCheckBox *cbUserday0 = nullptr;
    QCheckBox *cbUserday1 = nullptr;
    QCheckBox *cbSpecdate = nullptr;
    QCheckBox *cbSpecialday = nullptr;
    QCheckBox *cbHLine = nullptr;
    QCheckBox *cbSeekBirthday = nullptr;
    QCheckBox *cbSeekMarryday = nullptr;
    QCheckBox *cbSeekUserday0 = nullptr;
    QCheckBox *cbSeekUserday1 = nullptr;
    QCheckBox *cbSpecdate0 = nullptr;
    QCheckBox *cbSeekfamily = nullptr;
    QPushButton *sbReroad_seek = nullptr;
    QPushButton *sbReroad_seek1 = nullptr;
    QPushButton *bcmdClose = nullptr;
    QPushButton *bcmdExcel = nullptr;
    QPushButton *sbPrintmonth = nullptr;
    // The month grid.
    QTableView *rdgMonth = nullptr;
    MonthTableModel *rmtbMonth = nullptr;

    // The shown date and the day counters of the calendar marks (days 1..31).
    daily::ShownDate Shown() const { return shown_; }
    std::array<int, 32> entryCount{};
    std::array<int, 32> memoCount{};
    std::array<int, 32> anniversaryCount{};

    bool ShowMonth(daily::ShownDate date);
    void PrevMonth();
    void NextMonth();
    void StepYear(int delta);
    void SelectDayCell(int row, int column);
    void RecountDay();
    void SaveViewOptions();
    daily::MonthViewOptions ViewOptions() const;

    void LoadDayEntries();
    void LoadDayMemo();
    // Saves the pending day memo; a new memo of a date that meanwhile got a row (another PC)
    // goes into that row, after its text. False when the database refused.
    bool SaveDayMemo();
    // Asks whether to save a pending day memo; the answer no drops it. False: the save the user
    // asked for was not taken, and the memo stays typed with its day.
    bool ConfirmDayMemo();
    // A day or month asked while the server was gone, read once nothing is typed over it.
    void ReadAskedAgain();

    // The typed day memo at the end of the program.
    bool HasUnsavedWork() const override;
    Settled SettleUnsavedWork() override;
    bool SaveUnsavedWork() override;
    QString UnsavedWorkName() const override;
    bool DraftOfUnsavedWork(WorkDraft &draft) const override;
    // Offers back a day memo kept as a draft at the last end of the program.
    void OfferDrafts();

    // Appointments.
    void bcmdAppendClick();
    void bcmdEditClick();
    void bcmdSaveClick();
    void bcmdDeleteClick();
    // Memo.
    void sbSavemmClick();
    void sbDeletemmClick();
    void InsertStamp(const QString &stamp);
    // Month page.
    void OpenMonthItem(const QModelIndex &index);
    void OpenMonthContact(const QString &oid);
    void OpenMonthEntry(const QString &oid);
    void OpenMonthMemo(const QString &oid);
    void rdgMonthCellClick(const QModelIndex &index);
    void MoveMonthCursor(int tag0, int tag1, int column, bool byTags);
    void FitMonthColumns();
    void sbReroad_seekClick();
    void bcmdExcelClick();
    void sbPrintClick();
    void sbPrintmonthClick();

    // The dialogs the window opens; tests replace them. Each gets the dialog filled and returns
    // whether it was accepted.
    std::function<bool(TfrmDailyEdit &)> runEntryDialog;

    // The reports the print buttons preview: the day's appointments and memo, and the
    // month table as shown.
    std::unique_ptr<TDailyReport> DayReport() const;
    std::unique_ptr<TMonthReport> MonthReport() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // An appointment's dialog is open; the server came back meanwhile.
    bool entryDialogOpen_ = false;
    bool askAgainAfterDialog_ = false;
    QWidget *BuildDatePanel(QWidget *parent, bool monthPage);
    void BuildDayPage();
    void BuildMonthPage();
    void BindTwins(QCheckBox *a, QCheckBox *b);
    bool sgCalenderSelectCell(int row, int column);
    void sgCalenderClick(int row, int column);
    void SetCombos();
    void UpdateLabels();
    void UpdateEntryButtons();
    void UpdateMemoButtons();
    void WriteEntry(const TfrmDailyEdit &dialog);
    bool PostEntry();
    bool RunEntryDialog(TfrmDailyEdit &dialog);
    QString ShownDateText() const;

    daily::ShownDate shown_;
    // Reads half of a month's contacts beside the data module's connection.
    daily::MonthReadHelper monthHelper_;
    bool monthReading_ = false;
    std::optional<daily::ShownDate> monthAfterRead_;
    // The month a failed read was asked for: read again when the connection is back.
    std::optional<daily::ShownDate> monthRetry_;
    // The day clicked whose read the server did not give: shown when the connection is back.
    std::optional<int> dayRetry_;
    void AskAgainWhenBack(daily::ShownDate month);
    void AskAgainWhenBack(int day);
    // The day shown with its appointments and memo, put back when a read that replaces them
    // (another day, another month) is not given by the server.
    struct DayShown
    {
        int day = 0;
        std::shared_ptr<const SqlDataSet::Shown> entries;
        std::shared_ptr<const SqlDataSet::Shown> memo;
    };
    DayShown KeepDay() const;
    void PutBackDay(const DayShown &day);
    void DrawCalendar();
    bool ShowMonthAndDay(daily::ShownDate date);
    bool yearGuard_ = false;
    bool monthClickGuard_ = false;
    bool shownOnce_ = false;
    // The memo text written into another PC's row by a join whose commit answer was lost: found
    // there when saved again, the join was kept and the memo is not added a second time.
    std::optional<std::pair<QString, QString>> uncertainJoin_; // row, text written
};

// The open schedule window (the reports read it); null while none is open.
extern TfrmDaily *frmDaily;

// Registers the schedule as the main window's list window of tag 4 and the holiday list as
// the dialog of the menu item "국경일/기념일 설정".
void RegisterSchedule();
