#pragma once
// The call statistics "통화 상담관리 통계분석" (list window of tag 15): the rows of CTI counted
// by one item and drawn as a bar, line or pie chart, narrowed by the search dialog "자료찾기";
// and the print-out of the chart with its table of counts.
#include "core/data/Unsubdatabase.h"
#include "telephony/calllog/Unctilogdata.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractSeries;
class QButtonGroup;
class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QToolButton;
namespace report {
class TReport;
}

class TfrmCtilogSeekdata : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCtilogSeekdata(QWidget *owner = nullptr);

    int Done = 0;                            // 1 after "검색"
    SqlCondition CallLogSeekCriteriaNow;     // the conditions, without WHERE
    QStringList CriteriaShown;               // the filled fields, for the window's filter line

    QLineEdit *edName = nullptr;
    QComboBox *cbUserlist = nullptr;
    QLabel *labConcern1 = nullptr;
    QComboBox *cblConcern1 = nullptr;
    QLabel *labConcern2 = nullptr;
    QComboBox *cblConcern2 = nullptr;
    QLineEdit *edTel = nullptr;
    QLineEdit *edTel1 = nullptr;
    QLineEdit *edTel2 = nullptr;
    QLineEdit *edWdates = nullptr;
    QLineEdit *edWdatee = nullptr;
    QToolButton *sbStart = nullptr;
    QToolButton *sbEnd = nullptr;
    QLineEdit *edDoc = nullptr;
    QLineEdit *edMemo = nullptr;
    QComboBox *cblGubun = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    CallLogSeekFields Fields() const;
    void FormShow();
    void cblConcern2Enter();
    void sbBirthdayClick(int tag);
    void btnOkClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
};

// How the statistics window asks for its search; tests replace it. Returns the done flag and
// fills the criteria and their description.
using CallSeekRunner = std::function<int(QWidget *owner, SqlCondition &criteria, QStringList &shown)>;
void SetCallSeekRunner(CallSeekRunner runner);

class TfrmListCtiReport : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmListCtiReport(QWidget *parent = nullptr);
    ~TfrmListCtiReport() override;

    QComboBox *cbItem = nullptr;
    QTabBar *tcGraph = nullptr;          // 0 bar, 1 line, 2 pie
    QButtonGroup *rgValuemode = nullptr; // 0 .. 5
    QPushButton *sbSeek = nullptr;
    QPushButton *bcmdPrint = nullptr;
    QPushButton *bcmdClose = nullptr;
    QLabel *labFilter = nullptr;         // the search in use
    QChartView *chartView = nullptr;

    SqlCondition Filter;                 // empty: every row
    QStringList FilterShown;
    QList<CallStatRow> Rows;             // the result rows (fqrData)
    int QueryCount = 0;                  // statements run, for the tests

    void FormShow();
    void cbItemChange();
    void tcGraphChange();
    void rgValuemodeClick();
    void sbSeekClick();
    void bcmdPrintClick();
    void RunStatistics();
    void Draw();

    // The chart as a picture of the given size, for the print-out and the screenshots.
    QImage ChartPicture(const QSize &size) const;
    // The label of one point by the marks setting.
    static QString MarkText(int mode, const QString &title, int count, int total);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildChart();
    bool shown_ = false;
};

// The print-out "데이타 (그래프)  출력": title, chart, and one line per group.
std::unique_ptr<report::TReport> MakeCallGraphReport(const QString &title, const QImage &chart,
                                                     const QList<CallStatRow> &rows, const QString &office);
using CallGraphPreview = std::function<void(report::TReport &report, QWidget *parent)>;
void SetCallGraphPreview(CallGraphPreview preview);
