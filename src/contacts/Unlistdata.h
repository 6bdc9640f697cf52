#pragma once
// Unit Unlistdata: the contact list "주소록", the contact book's main window. It fills the
// main window's view panel and shows the rows of ADDR in the grid rdgData, loaded with a
// search condition and an order that it remembers, with a quick search over seven fields,
// 44 index tabs by initial letter, sorting by a click on a column title, the current
// contact's details, memo and picture in the lower pane, and its grid layout kept in
// ".\system\griddata.ini". At most one contact list exists; while it does, the open-window
// slot frmListdata points to it.
#include "contacts/Uncontactlist.h"
#include "contacts/Uncontactrules.h"
#include "contacts/Unquicksearch.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/services/OpenWindows.h"
#include "core/shell/Unlistwindow.h"
#include "core/data/Unsubdatabase.h"

#include <QColor>
#include <QSqlError>
#include <QSqlRecord>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include <memory>
#include <functional>
#include <optional>

class DataSetModel;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class ReadAgainWhenBack;
class QSplitter;
class QTabBar;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class SqlDataSet;

// The texts behind the 44 index tabs, by tab index: "ALL", "2000", the syllables 가 to 하
// that open the ranges of the 14 initial consonants, "A" to "Z", "(" and one blank.
const QStringList &IndexTabTable();
// The texts the tabs show.
const QStringList &IndexTabCaptions();
inline constexpr int kIndexTabCount = 44;
inline constexpr int kIndexTabAll = 0;
inline constexpr int kIndexTabStart = 1;
inline constexpr int kIndexTabBlank = 43;

// The word of the setting that lists every row ("전체자료"), which tab 0 reads.
QString AllRowsWord();
// The start tab's text when it has no limit ("처음목록").
QString StartListWord();

// The start limit as the settings file gives it: a positive number of rows, or nothing for
// "전체자료" and for anything that is neither (a number is never taken from the file as text).
std::optional<int> StartLimit(const QString &setting);

// The condition of index tab n on the column, or nothing for the tabs that have none (0, 1
// and the blank tab). Latin letters and "(": the column begins with the letter in either case;
// "하": from 하 upward; any other syllable: from it up to the next tab's syllable, both
// included, in the order of the syllables (Unicode), not of their stored bytes.
std::optional<SqlCondition> IndexTabCondition(int tab, const QString &column);

// The statement the list runs, line by line.
struct ContactListQuery
{
    QString selectLine; // "SELECT FIRST n * " or "SELECT * "
    QString fromLine;   // "FROM ADDR "
    QString joinLine;   // the candidates of a search key, or empty
    QVariantList joinValues;
    QString whereLine;  // "WHERE <condition> " or empty
    QString orderLine;  // "ORDER BY ..." or empty
    // The order as the server is given it: under a condition the sort column is written so
    // that the server sorts the matching rows instead of walking the column's index over
    // the whole table; the order itself is the same.
    QString serverOrderLine;
    QVariantList values;
    std::optional<int> limit;

    QString Sql() const;
    // The bound values in the order of the statement's placeholders.
    QVariantList AllValues() const { return joinValues + values; }
    // The statement that counts the rows of this query.
    QString CountSql() const;
};

// The column and direction of an order line the list made ("ORDER BY NAME DESC"), or nothing.
std::optional<SortField> SortOf(const QString &orderLine);

// True for a column the list sorts by (every column of its grid but the memo): the schema
// gives each an index in either direction over the column and the row's key.
bool HasPageIndexes(const QString &column);

// The order line the server runs for the saved order (see ContactListQuery).
QString ServerOrderLine(const QString &orderLine, bool hasCondition);

// The colours of one cell of the contact grid.
struct ContactCellColours
{
    QColor text;
    QColor background;
    bool operator==(const ContactCellColours &) const = default;
};
ContactCellColours ContactCellColoursFor(const QString &field, const QString &sex, bool rowSelected, bool focused,
                                         const UserSettings &settings);

// The grid's column order and widths (by field name, in their visual order) as stored in a
// layout file, and the window's active control.
struct GridLayoutEntry
{
    QString field;
    int width = 0;
};
struct GridLayout
{
    QList<GridLayoutEntry> columns;
    QString activeControl;
};
bool SaveGridLayout(const QString &fileName, const QString &section, const GridLayout &layout);
std::optional<GridLayout> LoadGridLayout(const QString &fileName, const QString &section);

class TfrmListdata : public QWidget, public ContactListWindow, public TListWindow, public ContactListSource
{
    Q_OBJECT
public:
    explicit TfrmListdata(QWidget *parent = nullptr);
    ~TfrmListdata() override; // FormDestroy

    // Members of the window.
    SqlCondition SavedWhere;   // the condition of the current query, empty for none
    QString SavedOrder;        // the ORDER BY text of the current query, or empty
    QString SortColumn;        // column of the current order
    unsigned char SortDescending = 0;
    int NewRecordCounter = 0;  // digits of the next new contact's key
    int NewCallerCounter = 0;  // numbers the names of contacts created from calls

    // Title strip and tool bar.
    QFrame *pnTitle = nullptr;
    QLabel *labTitle = nullptr;
    QFrame *pnTool = nullptr;
    QToolButton *sbAppend = nullptr;
    QToolButton *sbCopy = nullptr;
    QToolButton *sbEdit = nullptr;
    QToolButton *sbDelete = nullptr;
    QToolButton *sbPrint = nullptr;
    QToolButton *sbSeekview = nullptr;
    QToolButton *tbSms = nullptr;
    QToolButton *tbToExcel = nullptr;
    QToolButton *sbConfig = nullptr;

    // Quick search panel.
    QFrame *pnSeek = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edNamecode = nullptr;
    QComboBox *cbUser = nullptr;
    QComboBox *cbConcern1 = nullptr;
    QComboBox *cbConcern2 = nullptr;
    QLineEdit *edTel = nullptr;
    QLineEdit *edSeekstr = nullptr;
    QPushButton *btnSeekrun = nullptr;
    QToolButton *sbConcerns = nullptr;
    QLabel *labGroupname = nullptr;
    QLabel *labDdname = nullptr;
    QLabel *labSeekstr = nullptr;

    // Grid and index tabs.
    QSplitter *RxSplitter1 = nullptr;
    QTableView *rdgData = nullptr;
    SqlDataSet *fqrData = nullptr;
    DataSetModel *dsData = nullptr;
    QTabBar *tsIndex = nullptr;

    // Lower pane.
    QFrame *pnBottom = nullptr;
    QSplitter *RxSplitter2 = nullptr;
    QFrame *pnManinfo = nullptr;
    QLabel *labOffice = nullptr;
    QLabel *labBranch = nullptr;
    QLabel *labDuty = nullptr;
    QLabel *labUpmoo = nullptr;
    QLineEdit *edOffice = nullptr;
    QLineEdit *edBranch = nullptr;
    QLineEdit *edDuty = nullptr;
    QLineEdit *edUpmoo = nullptr;
    QLineEdit *edEmail = nullptr;
    QLineEdit *edHpage = nullptr;
    QTabWidget *pcMemo = nullptr;
    QWidget *tsMemo = nullptr;
    QWidget *tsCash = nullptr;
    QWidget *tsCti = nullptr;
    QWidget *tsConcerns = nullptr;
    QPlainTextEdit *dbMemo = nullptr;
    QTableView *rdgCash = nullptr;
    QTableView *rdgCti = nullptr;
    QPlainTextEdit *dbConcerns = nullptr;
    QFrame *pnPhoto = nullptr;
    QLabel *imgPhoto = nullptr;

    // The grid's pop-up menu: the actions on the listed contacts, "위치저장" and "모두보기".
    QMenu *pmMain = nullptr;
    QAction *pmAppend = nullptr;
    QAction *pmCopy = nullptr;
    QAction *pmEdit = nullptr;
    QAction *pmDelete = nullptr;
    QAction *nnToExcel = nullptr;
    QAction *N1 = nullptr;
    QAction *N22 = nullptr;

    // Operations.
    void FormShow();
    // Offers back a contact kept as a draft at the last end of the program.
    void OfferDrafts();
    void LoadList(const std::optional<SqlCondition> &where, const std::optional<QString> &order) override;
    void ClearQuickSearch();
    void ShowStartCountTab();
    void RefreshSortMarks();
    void RunQuickSearch();
    void ShowRecordCount();
    void LoadSortOrder();
    QString MakeOrderBy(const QString &field, bool toggle);
    void SetSortMarks(const QString &field, bool descending);
    void SetSearchLabels();
    void LoadPhotoPane();

    // Events.
    void tsIndexChange(int tab);
    void rdgDataTitleClick(int column);
    void N1Click();  // "위치저장"
    void N22Click(); // "모두보기"
    void sbConcernsClick();
    // The record editor on a new row, a copy of the current row's company, or the current row.
    void sbAppendClick();
    void sbCopyClick();
    void sbEditClick();
    void sbSeekviewClick(); // the detailed search

    // Jumps into the list: the editor opens on the contact a moment later (timEdit), once
    // the call's pop-up has gone.
    QTimer *timEdit = nullptr;
    void ShowCustomerByOid(const QString &oid) override;
    void ShowCustomer(const CustomerSummary &summary) override;
    void NewCustomerFromCall(const CurrentCallRecord &call, const CustomerSummary &summary) override;
    void RefreshList() override;

    // The list as the editor and the bulk change see it.
    SqlDataSet *ListRows() const override { return fqrData; }
    SqlCondition ListCondition() const override { return SavedWhere; }
    void RefreshFieldCaptions() override;

    // The statement of the last load and the count the server gave for it (waiting for a
    // count that is still on its way).
    const ContactListQuery &LastQuery() const { return lastQuery_; }
    int RecordCountShown() override;
    // The field of the grid's column at visual position `position`.
    QString VisualColumnField(int position) const;
    // The grid's layout and the file it lives in.
    GridLayout CurrentGridLayout() const;
    void ApplyGridLayout(const GridLayout &layout);
    static QString GridLayoutFile();
    void SaveLayout();
    void RestoreLayout();

    // The save rules on fqrData.
    ContactRecordRules Rules;

    // ---- Actions on the listed contacts (Unlistactions.cpp).
    QAction *N5 = nullptr;       // "현재 자료 선택/해제 (Space Key)"
    QAction *N6 = nullptr;       // "전체 자료 선택" (tag 5)
    QAction *N7 = nullptr;       // "전체 자료 선택해제" (tag 6)
    QAction *N19 = nullptr;      // "인쇄"
    QAction *N2 = nullptr;       // "검색" (F4): the detailed search
    QAction *nnSms = nullptr;    // "휴대폰 문자 보내기"
    QAction *nnHangup = nullptr; // "전화 걸기"
    QAction *N15 = nullptr;      // "리스트 왼쪽 고정 컬럼 설정"
    QToolButton *sbMemozoom = nullptr; // "메모창\r\n열기"
    QToolButton *sbChash = nullptr;    // "입/출금 관리"
    QToolButton *sbWww = nullptr;      // opens the home page
    QToolButton *sbEmail = nullptr;    // writes an e-mail to the contact
    SqlDataSet *fqrCash = nullptr;
    SqlDataSet *fqrCti = nullptr;
    DataSetModel *dsCash = nullptr;
    DataSetModel *dsCti = nullptr;
    // The grid's fixed left columns (0 to 3): a second view over the same rows that does not
    // scroll sideways.
    int FixedCols = 0;
    QTableView *rdgFixed = nullptr;

    void ToggleMark();     // Space in the grid, N5
    void N6Click(int tag); // 5: mark every row of the search, 6: unmark them
    // A click on a row: without Shift it becomes the anchor; with Shift every row from the
    // anchor to it joins the block selection and it becomes the anchor.
    void ExtendShiftSelection(int row, bool shift);
    // The OIDs of the block-selected rows in the order they were selected.
    QStringList BlockSelection() const { return blockOids_; }
    void sbDeleteClick();
    void tbSmsClick();
    void nnHangupClick();
    void N15Click();
    void SetFixedColumns(int count);
    void sbMemozoomClick();
    void sbWwwClick();
    void sbEmailClick();
    void sbChashClick();
    void rdgCtiDblClick();
    void imgPhotoDblClick();
    void LoadCashGrid();
    void LoadCallGrid();
    // The row-change refresh: picture, the shown sub-grid.
    void RowChanged();

Q_SIGNALS:
    void RecordCountChanged(int count);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildTitleAndTools();
    void BuildSeekPanel();
    void BuildGrid();
    void BuildBottom();
    void BuildMenu();
    void ApplyRights();
    void ShowCurrentRow();
    void ShowRecordCount(bool justOpened);
    void SyncViewToDataSet(int row);
    QuickSearchFields ReadQuickSearch() const;
    void SelectTabSilently(int tab);
    void QuickSearchEntered(QObject *field);
    // LoadList with what the list knows of a new condition: the search key of a quick search,
    // the column of an index tab (its rows are read a page at a time).
    void LoadListWith(const std::optional<SqlCondition> &where, const std::optional<QString> &order,
                      const std::optional<ContactSeekKey> &seek, const QString &tabColumn);
    void ShowCount(int count);
    void ShowPendingCount(int known);
    // The count of the last load, read here on the window's thread; false when it failed
    // (the error is shown).
    bool CountHere(int &count);

    void BuildActions();
    void BlockSelectionChanged();
    void DeleteBlockSelection();
    // Asks before a change of `count` rows (the question names the number); false when the
    // user says no or there is nothing to change.
    bool ConfirmRowCount(int count, const QString &question);
    // Deletes the contacts of the condition through SQL after the count question.
    bool DeleteContactsWhere(const SqlCondition &condition);

    QStringList blockOids_;
    int anchorRow_ = -1;
    ContactListQuery lastQuery_;
    std::optional<ContactSeekKey> savedSeek_;
    QString savedTabColumn_;
    int recordCount_ = 0;
    // The recount after a change runs on the count thread; an answer to an older recount,
    // or to one made before a newer load, is not shown.
    quint64 recountTicket_ = 0;
    // The load the server could not answer, run again once the connection is back.
    ReadAgainWhenBack *loadAgain_ = nullptr;
    // Every load is numbered: a search read away that a later load overtook is not shown.
    quint64 loadTicket_ = 0;
    // The rows of a search that reads the whole table, read on the count thread while the
    // window answers (see LoadListWith); stopped when the user says so.
    struct AwayAnswer
    {
        bool ok = false;
        bool stopped = false;
        QSqlRecord record;
        AwayRows rows;
        QSqlError error;
    };
    AwayAnswer ReadAway(const QString &sql, const QVariantList &values);
    std::shared_ptr<AwayRead> awayRead_;
    bool recounting_ = false;
    bool shown_ = false;
    bool syncing_ = false;
};

// Registers the contact list for tag 0 of the main window.
void RegisterContactBook();
