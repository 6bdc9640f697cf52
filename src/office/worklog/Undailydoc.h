#pragma once
#include <optional>
// The work log "업무일지" (list window of tag 16): a small month calendar marking the days
// with entries, an author filter, the chosen day's entries and the chosen entry's three
// rich-text documents: today's work, plans and a comment.
//
// Who may do what is kept by the dataset itself (InstallWorkLogRules), not only by the
// widgets: only the author writes an entry (subject, date, today's work, plans); other
// users write only its comment; only the author or the administrator deletes it; a user
// without the right to other users' logs reads only their own. Authors are told apart by
// USERID; the name is only shown.
#include "core/shell/Unlistwindow.h"
#include "core/ui/Ununsavedwork.h"
#include "office/schedule/Undailymonth.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <array>
#include <functional>

class DataSetModel;
class DbLineEdit;
class DbRichEdit;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class ReadAgainWhenBack;
class RichTextToolbar;
class SqlDataSet;
class TDayCalendar;
class TWorkLogReport;

// The logged-in user as the work log sees them.
struct WorkLogRights
{
    QString userId;
    QString userName;
    bool mayDelete = false; // DELETEOK
    bool seeAll = false;    // position 17 of SHARE is '1'; missing or blank: own entries only
    bool IsAdmin() const { return userId == QLatin1String("admin"); }
};
WorkLogRights WorkLogRightsOf(const QString &userId, const QString &userName, int deleteOk, const QString &share);

// The condition of the listed or counted entries: the author filter (a USERID, empty for
// every author) applies only for a user who may see all; others always see their own.
QString WorkLogAuthorFilter(const WorkLogRights &rights, const QString &chosenUserId);

// The rules on DAILYDOC: a post of another author's entry may change only CHKDOC, the
// author's own post may change everything but CHKDOC, a new entry is always the user's own;
// a delete needs the delete right and must be the author's or the administrator's.
void InstallWorkLogRules(SqlDataSet &dataSet, const WorkLogRights &rights);

class TfrmDailyDoc : public QWidget, public TListWindow, public TUnsavedWork
{
    Q_OBJECT
public:
    explicit TfrmDailyDoc(QWidget *owner = nullptr, const WorkLogRights *rights = nullptr);
    ~TfrmDailyDoc() override;

    QLabel *labTitle = nullptr;
    QLabel *lbYear = nullptr;
    QLabel *lbMon = nullptr;
    QLabel *lbDay = nullptr;
    QToolButton *sbYear_before = nullptr;
    QToolButton *sbMonth_before = nullptr;
    QToolButton *sbMonth_next = nullptr;
    QToolButton *sbYear_next = nullptr;
    QComboBox *cbYear = nullptr;
    QComboBox *cbMonth = nullptr;
    TDayCalendar *sgCalender = nullptr;
    QWidget *pnSeekname = nullptr;
    QComboBox *cblUser = nullptr;
    QPushButton *btnSeekrun = nullptr;
    QTableView *rdgList = nullptr;
    QLabel *DBText1 = nullptr;
    DbLineEdit *dbeWdate = nullptr;
    QToolButton *sbWdate = nullptr;
    DbLineEdit *dbeTitle = nullptr;
    RichTextToolbar *toolbar = nullptr;
    DbRichEdit *rdbMemo = nullptr;
    DbRichEdit *rdbMemo_nextday = nullptr;
    DbRichEdit *rdMemo_master = nullptr;
    QMenu *puEdit = nullptr;
    QPushButton *sbAppend = nullptr;
    QPushButton *sbDelete = nullptr;
    QPushButton *sbSave = nullptr;
    QPushButton *sbPrint = nullptr;

    SqlDataSet *fqrList = nullptr;
    const WorkLogRights &Rights() const { return rights_; }
    daily::ShownDate Shown() const { return shown_; }
    std::array<int, 32> entryCount{};

    void ShowMonth(daily::ShownDate date);
    void CountMonthEntries();
    // False when the server did not give the day's list and the list still shows the day that
    // was shown before.
    bool LoadDayList();
    void DrawShownDay();
    void PrevMonth();
    void NextMonth();
    void StepYear(int delta);
    // The USERID the author box names ("" for "전체").
    QString ChosenAuthor() const;

    void btnSeekrunClick();
    void sbAppendClick();
    bool sbSaveClick();
    void sbDeleteClick();
    void sbWdateClick();
    void sbPrintClick();

    // A new or changed entry with text at the end of the program: its own close saves it.
    bool HasUnsavedWork() const override;
    Settled SettleUnsavedWork() override;
    bool SaveUnsavedWork() override;
    QString UnsavedWorkName() const override;
    bool DraftOfUnsavedWork(WorkDraft &draft) const override;
    // Offers back an entry kept as a draft at the last end of the program.
    void OfferDrafts();

    // Tests replace the date picker and the preview.
    std::function<bool(const QString &start, QString &chosen)> pickDate;
    std::function<void(TWorkLogReport &report)> previewReport;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void FillAuthors();
    void ApplyRowRights();
    void ReloadDocuments();
    void UpdateButtons();
    // The documents the user may write go into the row before it is posted.
    void WriteDocuments();
    bool Pending() const;
    // Saves or drops the entry being typed before its day is left; false: it stays typed.
    bool LeaveTypedEntry();
    bool IsOwnRow() const;
    void SetCombos();

    WorkLogRights rights_;
    // A day the server did not give: shown once the connection is back.
    ReadAgainWhenBack *showAgain_ = nullptr;
    // The entry as read when its edit began: a draft kept of it names what was typed over it.
    QHash<QString, QVariant> editStart_;
    daily::ShownDate shown_;
    DataSetModel *model_ = nullptr;
    bool yearGuard_ = false;
    bool shownOnce_ = false;
};

void RegisterWorkLog();
