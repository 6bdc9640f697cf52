#pragma once
// The companion program's only window "오늘 기념일과 할 일들": for one day (today when it
// starts) the contacts whose birthday or wedding day falls on it by the solar or the lunar
// calendar, the day's appointments and the day's memo, with the date picker, the print-out
// and the hand-back to the main program when it closes.
//
// It reads the main program's settings file and database and writes only its own keys of
// the settings file; it never writes to the database.
#include "core/settings/Undbpath.h"
#include "core/settings/Unsettings.h"
#include "dayview/Undayview.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDate>
#include <QSqlDatabase>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QSqlError;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class QTextEdit;
class QToolButton;
namespace report {
class TReport;
}
class TfrmPrnTidewatch;

// How one cell of the contact grid is drawn. A date that does not fall on the day is not
// drawn at all (`drawText` false), rather than drawn in its background colour.
struct DayCellStyle
{
    QColor fill;
    QColor text;
    bool drawText = true;
    bool operator==(const DayCellStyle &) const = default;
};

// The contact grid's columns, in order.
enum DayColumn { colNAME, colOFFICE, colHPHONE, colBIRTHDAY, colBIRTHCHK, colMARRYDAY, colMARRDCHK, kDayColumnCount };

DayCellStyle DataCellStyle(const DayContact &contact, int column, bool selected, const QString &day,
                           const QString &lunarDay);
// The appointment grid: white with black text, a selected row light blue.
DayCellStyle TimeCellStyle(bool selected);

// The contacts of the day as the grid shows them. A date that does not fall on the day
// reads as empty text, so it can be neither seen nor copied; the stored value stays in
// Qt::UserRole.
class TDayContactModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetRows(std::vector<DayContact> rows, QString day, QString lunarDay);
    const std::vector<DayContact> &Rows() const { return rows_; }
    const QString &Day() const { return day_; }
    const QString &LunarDay() const { return lunarDay_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<DayContact> rows_;
    QString day_, lunarDay_;
};

// The appointments of the day: time and title.
class TDayTimeModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetRows(std::vector<DayAppointment> rows);
    const std::vector<DayAppointment> &Rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<DayAppointment> rows_;
};

class TfrmTidewatchmain : public QWidget
{
    Q_OBJECT
public:
    // firstParameter: the program's first command-line parameter; only exactly
    // "PARAM_TODAY" makes closing start the main program again. clock: where "today" comes
    // from (the system date when empty); it gives the first day shown and the day stored
    // by "do not show again today".
    explicit TfrmTidewatchmain(const QString &firstParameter = QString(), std::function<QDate()> clock = {},
                               QWidget *parent = nullptr);
    ~TfrmTidewatchmain() override;

    // The connection notice; by default the connection-error dialog, modal.
    std::function<void(const QString &detail)> connectErrorNotice;
    // A message to the user (a database error); by default a message box.
    std::function<void(const QString &text)> showMessage;
    // Starts a program of the program folder without waiting; by default the platform layer.
    std::function<qint64(const QString &program, const QStringList &arguments)> startProgram;
    // The date picker; by default PickDate.
    std::function<int(QWidget *sender, const QString &initialDate, QString &result)> pickDate;
    // Shows the print-out; by default the report's preview window.
    std::function<void(report::TReport &report, QWidget *parent)> previewReport;

    // Controls.
    QLineEdit *edDate = nullptr;
    QToolButton *sbDate = nullptr;
    QCheckBox *cbBirthday = nullptr;
    QCheckBox *cbMarryday = nullptr;
    QPushButton *sbSeek = nullptr;
    QTableView *rdgData = nullptr;
    QTableView *rdgTime = nullptr;
    QTextEdit *rdgMemo = nullptr;
    QCheckBox *cbNotshow = nullptr;
    QPushButton *bcmdPrint = nullptr;
    QPushButton *bcmdClose = nullptr;
    QLabel *labNotice = nullptr;
    QLabel *labMemoNotice = nullptr; // shown when the memo is too large to show whole

    TDayContactModel *fqrData = nullptr;
    TDayTimeModel *fqrTime = nullptr;
    DayMemo fqrMemo;

    UserSettings Settings;
    DatabasePathSettings DatabasePath;

    // The day and lunar day of the last search with a kind ticked (empty otherwise).
    const QString &StoredDay() const { return storedDay_; }
    const QString &StoredLunarDay() const { return storedLunarDay_; }

    bool IsConnected() const;
    // Opens the database; on failure the connection notice and false.
    bool ConnectDatabase();
    // Settings read, database opened, boxes set, first search. False when the connection
    // failed: then the window has saved and left, and the program ends.
    bool FormShow();
    // The search of the day in edDate: anniversaries, appointments, memo, in this order.
    void sbSeekClick();
    void ShowDayMemo(const DayMemo &memo);
    void sbDateClick();
    void bcmdPrintClick();
    void bcmdCloseClick();
    // The print-out of what the window shows, filled as the print button fills it.
    std::unique_ptr<TfrmPrnTidewatch> MakePrintOut() const;
    // Settings written, database released, the main program started again when asked;
    // runs once however often it is called.
    void SaveAndLeave();
    bool HasLeft() const { return left_; }

    // Puts a day into edDate (as the picker does), which runs the search.
    void SetDay(const QString &day);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QDate Today() const;
    void BuildControls();
    // Runs one query; a connection that went away is opened again once and the query
    // repeated. A database error is shown, and the grid stays empty.
    bool RunQuery(const std::function<bool(QSqlDatabase &, QSqlError &)> &query);
    // In server mode, whether the server answers within the bounds (asked off this thread);
    // the database name to open, or why not.
    bool AskServer(const DatabaseLogin &login, QString &name, QString &problem);
    void DisconnectDatabase();

    std::function<QDate()> clock_;
    QString firstParameter_;
    QString connectionName_;
    QSqlDatabase fdbAddr;
    QString storedDay_;
    QString storedLunarDay_;
    bool left_ = false;
    bool searchFailed_ = false; // the search under way has told a failure already
    // A search the server did not give runs again by itself, after 1 s and then at a
    // doubling interval up to a minute, until the server answers; those runs tell nothing.
    void SearchAgainLater();
    QTimer *searchAgain_ = nullptr;
    int searchAgainMs_ = 0;
    bool searchingAgain_ = false;
    bool searching_ = false; // a search waits for the server: a second press waits for it
};
