#pragma once
// Unit Unlistreport: "통계", the customer statistics. A list window of the main window's view
// panel that counts the contacts of ADDR grouped by one chosen property (relation, a segment
// of the home or office address, the registration or change date by month or day, a user
// text field, a user date by month or day) and shows the counts as a bar, line or pie chart.
// The detailed search can narrow the contacts counted.
//
// Address segments count characters, not bytes: start 1, length 2 of "서울특별시" is "서울",
// so a segment never cuts a Korean syllable in half.
#include "core/data/Undataset.h"
#include "core/data/Unsubdatabase.h"
#include "core/settings/Unsettings.h"
#include "core/shell/Unlistwindow.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QGraphicsSimpleTextItem;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabBar;
class QToolButton;

class QBarCategoryAxis;
class QChart;
class QChartView;
namespace report {
class TReport;
}
class QLineSeries;
class QPieSeries;
class QStackedBarSeries;
class QValueAxis;

inline constexpr int kGroupingCount = 17;
inline constexpr int kGroupingHomeRegion = 2;
inline constexpr int kGroupingOfficeRegion = 3;

// The statement that counts the contacts of one grouping, and its bound values.
struct GroupingQuery
{
    QString sql;
    QVariantList values;
};
// The statement of grouping 0..16; the address groupings take the segment (validated
// numbers 1..20), the filter narrows the rows counted (empty: every contact).
// The label of the group of contacts without the value.
QString NoValueTitle();
GroupingQuery BuildGroupingQuery(int grouping, int segmentStart, int segmentLength, const SqlCondition &filter);

// The two texts of the address segment as seek_gugan leaves them: a start outside 1..20 (text
// that is no number counts as 0) becomes "1", a length outside 1..20 becomes "4".
struct AddressSegment
{
    QString start;
    QString length;
};
AddressSegment ValidateAddressSegment(const QString &start, const QString &length);

// The captions of the 17 groupings for the user: the relation titles of ADDRINFO, the fixed
// captions, a user caption of 4 bytes or more (else the column's title) for the user fields.
QStringList GroupingCaptions(const UserSettings &settings);

// One group: its text (a null QVariant for the rows without a value) and its count.
struct GroupCount
{
    QVariant title;
    int count = 0;
};

// The label modes of rgValuemode.
enum class ValueLabelMode { Hidden, Value, Percent, Title, TitleValue, TitlePercent };
// The text a point shows in the mode; total is the sum of all counts.
QString ValueLabel(ValueLabelMode mode, const QString &title, int count, int total);

class TfrmListReport : public QWidget, public TListWindow
{
    Q_OBJECT
public:
    explicit TfrmListReport(QWidget *parent = nullptr);
    ~TfrmListReport() override;

    // The filter of the detailed search; empty when every contact counts.
    SqlCondition StatisticsFilter;

    QLabel *labTitle = nullptr;
    QComboBox *cbItem = nullptr;
    QGroupBox *gbAddr = nullptr;
    QComboBox *cbAddrstart = nullptr;
    QComboBox *cbAddrend = nullptr;
    QTabBar *tcGraph = nullptr;
    QChartView *dcGraph = nullptr;
    QStackedBarSeries *sBar = nullptr;
    QLineSeries *sLine = nullptr;
    QPieSeries *sPie = nullptr;
    QGroupBox *gbValuemode = nullptr;
    QButtonGroup *rgValuemode = nullptr;
    QToolButton *sbSeek = nullptr;
    QPushButton *bcmdPrint = nullptr;
    QPushButton *bcmdClose = nullptr;

    void FormShow();
    void FillGroupingList();
    void RefreshChart();
    void RunGroupingQuery(const SqlCondition &filter);
    void cbItemChange();
    void seek_gugan();
    void tcGraphChange();
    void rgValuemodeClick();
    void sbSeekClick();
    void bcmdPrintClick();
    void bcmdCloseClick();

    // The result of the last query, in its order, and the captions of the groupings.
    const QList<GroupCount> &Rows() const { return rows_; }
    // The print-out of the chart as shown with the counts of its groups.
    std::unique_ptr<report::TReport> GraphReport() const;
    const GroupingQuery &LastQuery() const { return lastQuery_; }
    QString GroupingCaption() const;
    // The label texts the chart shows now, point by point.
    QStringList PointLabels() const;
    QChart *Chart() const { return chart_; }
    ValueLabelMode LabelMode() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void BuildChart();
    void ShowRows();
    void PlaceLabels();
    QString RowTitle(int row) const;

    QChart *chart_ = nullptr;
    QBarCategoryAxis *axisX_ = nullptr;
    QValueAxis *axisY_ = nullptr;
    QList<QGraphicsSimpleTextItem *> labels_;
    QList<GroupCount> rows_;
    GroupingQuery lastQuery_;
    // The count running on the count thread, and the number of the last one asked for.
    std::shared_ptr<AwayRead> awayRead_;
    quint64 queryTicket_ = 0;
    bool shown_ = false;
    // The count a lost connection kept from running: run once the connection is back.
    std::function<void()> runWhenBack_;
};

// Registers the statistics for tag 9 of the main window.
void RegisterCustomerStatistics();
