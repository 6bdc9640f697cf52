#pragma once
// The spreadsheet export of a list: `TfrmDataToExcel` writes every row of a grid's list into
// "excel_temp.htm" (an HTML table in EUC-KR that the spreadsheet program opens as a sheet)
// or "excel_temp.xls" (a minimal BIFF worksheet of text cells) and opens the file.
//
// The writers read the rows from an `ExcelRowSource`, one row at a time, and write each
// row as it comes: a list of a million rows never sits in memory. The source of a grid over a
// dataset runs the grid's own select again as a forward-only query, so the grid's cache is
// not filled; a grid over any other model gives the rows it holds.
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QCheckBox;
class QIODevice;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;

enum class ExcelFieldKind { Text, Integer, Float, Memo, Other };

struct ExcelColumn
{
    QString field;   // the database column name
    QString caption; // the grid header's caption
    ExcelFieldKind kind = ExcelFieldKind::Text;
};

// Rows for the writers: the exported columns (already filtered), then the rows in order.
class ExcelRowSource
{
public:
    virtual ~ExcelRowSource() = default;
    virtual QList<ExcelColumn> Columns() const = 0;
    // The number of rows the walk will bring, for the progress gauge; -1 when unknown.
    virtual qint64 RowCount() = 0;
    // Moves to the next row (the first on the first call); false at the end or on an error.
    virtual bool Next() = 0;
    virtual QVariant Value(int column) const = 0;
    virtual QString Oid() const = 0;
    // Empty unless the walk ended on an error.
    virtual QString ErrorText() const = 0;
};

// The grid's columns as the export takes them. A grid over a dataset: a column without a
// field name is left out, and so is a calculated column (not in the table) whose kind is none
// of text, integer and floating-point; its rows come from the dataset's select run again.
// Any other grid model: every column of the model under its title, as text, its rows as the
// grid shows them. Null when the grid has no model or its dataset is closed.
std::unique_ptr<ExcelRowSource> ExcelSourceOfGrid(QTableView *grid);

struct ExcelExportOptions
{
    QString title;
    bool memo = false;     // export memo texts ("메모란의 내용도 엑셀로 전환 합니다.")
    bool titleRow = false; // a row of the grid's captions ("제목을 출력합니다")
    // Called after every row with the rows written and the total (-1 when unknown).
    std::function<void(qint64 done, qint64 total)> progress;
};

// The title that marks the contact list: an extra "OID" column in the worksheet and no
// title row in the HTML table.
bool IsContactListTitle(const QString &title);

// The longest worksheet the 16-bit row numbers of the BIFF file can hold, header rows
// included.
inline constexpr qint64 kBiffMaxRows = 65536;

// Write the whole file; false with errorText set when writing or reading failed (what was
// written so far stays in the device).
bool ExcelBiffFile(QIODevice &out, ExcelRowSource &source, const ExcelExportOptions &options,
                   QString *errorText = nullptr);
bool ExcelHtmlFile(QIODevice &out, ExcelRowSource &source, const ExcelExportOptions &options,
                   QString *errorText = nullptr);

// A cell text of the worksheet: CP949, at most 250 bytes, never half a double-byte character.
QByteArray BiffCellBytes(const QString &text);

class TfrmDataToExcel : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDataToExcel(QWidget *owner = nullptr);

    QTableView *SourceGrid = nullptr;
    QString ExportTitle;    // at most 79 bytes
    QString ExportFilePath; // the file written by the last export

    QRadioButton *rbHtml = nullptr;  // "Html"
    QRadioButton *rbExcel = nullptr; // "Excel v1.00"
    QLabel *Label1 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label2 = nullptr;
    QCheckBox *cbTomemo = nullptr;
    QCheckBox *cbTitle = nullptr;
    QLabel *labMemo255 = nullptr;
    QPushButton *sbPhoto_path_option = nullptr;
    QLabel *labTemppath = nullptr;
    QProgressBar *cgIng = nullptr;
    QLabel *labIng = nullptr;
    QPushButton *bcmdOk = nullptr;
    QPushButton *bcmdCancel = nullptr;

    void SetTitle(const QString &title);
    // The file the export writes for the chosen mode and folder; a folder that does not
    // exist gives the user's documents folder instead (never a drive root).
    QString TargetPath() const;

    void rgModeClick();
    void sbPhoto_path_optionClick();
    void bcmdOkClick();

    // Tests replace the folder chooser and the opening of the written file.
    static void SetFolderChooser(std::function<QString(QWidget *, const QString &start)> chooser);
    static void SetFileOpener(std::function<bool(const QString &path)> opener);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool shownOnce_ = false;
};

// What ExportGridToExcel opens: the dialog filled with the grid, the title and the ticks.
void ShowExcelExportDialog(QTableView *grid, const QString &title, bool memoFlag, bool titleFlag);
