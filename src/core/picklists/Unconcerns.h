#pragma once
// Unit Unconcerns: the chooser "소속 단체( 그룹 선택)" of the groups a contact belongs to (the
// distinct level-1 relation categories), and PickGroups, its entry point. With a data source
// the chooser edits the caller's group field directly, one group a line; without one it builds
// the group list and the filter condition the contact list and the detailed search use.
#include "core/data/Unsubdatabase.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class SqlDataSet;

// The group lines are stored separated by CR LF, as the memo fields of the contact rows are.
inline constexpr char kGroupLineBreak[] = "\r\n";
// The lines of a stored group text (either line break; empty lines dropped).
QStringList GroupLines(const QString &text);
QString JoinGroupLines(const QStringList &lines);

// The result texts are char[1024] fields: at most 1023 CP949 bytes.
inline constexpr int kGroupTextBytes = 1023;
// The filter stops taking groups once it has reached this many bytes.
inline constexpr int kGroupFilterLimit = 600;

struct GroupFilterTexts
{
    QString list;           // the groups joined by ", "
    QString filter;         // " (  F LIKE '%A%'  OR  F LIKE '%B%'  ) ", quotes doubled
    SqlCondition condition; // the same condition with the patterns as bound values
};
// The texts for the ticked groups in the box's order: groups are taken while the filter is
// shorter than kGroupFilterLimit bytes; the list holds exactly the groups the filter holds.
GroupFilterTexts BuildGroupFilter(const QStringList &groups, const QString &field);

class TfrmConcerns : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmConcerns(QWidget *parent = nullptr);
    ~TfrmConcerns() override;

    SqlDataSet *GroupSource = nullptr; // the caller's dataset, or none
    QString GroupField;                // the field holding the group lines
    QString GroupList;                 // the chosen groups joined by ", "
    QString GroupFilter;               // the filter condition as text
    SqlCondition GroupCondition;       // the filter condition with bound values

    QLabel *labTitle = nullptr;
    QListWidget *clbConcerns = nullptr;
    QPlainTextEdit *dbmmConcerns = nullptr; // hidden: the caller's group lines
    QPushButton *bcmdSave = nullptr;
    QPushButton *bcmdCancel = nullptr;

    void FormShow();
    void clbConcernsClickCheck(QListWidgetItem *item);
    void bcmdSaveClick();
    void bcmdCancelClick();

    // The texts of the ticked items in the box's order.
    QStringList TickedGroups() const;

    // Closing without "적용" takes back the ticks made in the caller's row.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QStringList MemoLines() const;
    bool IsBoxItem(const QString &text) const;

    bool loading_ = false;
    bool startedChange_ = false; // the chooser put the caller's dataset into edit or insert
    bool sourceSeen_ = false;
    QVariant originalValue_;
};

// Shows the chooser over `owner` (the calling window) for the data source (or none) and
// field; then the filter and the group list go to the outputs that are given, each only
// when not empty. The current value is not used.
void PickGroups(SqlDataSet *source, const QString &field, const QString &current, QString *groupListOut,
                QString *filterOut, SqlCondition *conditionOut = nullptr, QWidget *owner = nullptr);

// Seam: how PickGroups shows the chooser (by default modally). An empty function restores the
// default.
void SetGroupChooserRunner(std::function<void(TfrmConcerns &)> runner);
