/*
 * Shows the group names found in CONCERN1 as a tick list and returns the choice as a joined list,
 * an SQL text and a condition with bound values. If the caller supplies an open dataset, its field
 * sets the first ticks and every later tick is written back to it at once; a hidden memo holds the
 * lines between ticks. Applying builds the result texts and posts a pending change, while
 * rejecting puts the field back. The source and field must be set before the dialog is shown,
 * because showing it reads them.
 */
#include "core/picklists/Unconcerns.h"

#include "core/text/Uncodec.h"
#include "core/data/Undataset.h"
#include "core/data/Unsubdatabase.h"
#include "core/ui/Unmessage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

std::function<void(TfrmConcerns &)> g_runner;

// Reads through the pointer without a test, so callers check for a missing source first.
bool IsChanging(const SqlDataSet *ds)
{
    return ds->GetState() == SqlDataSet::State::Edit || ds->GetState() == SqlDataSet::State::Insert;
}

} // namespace

void SetGroupChooserRunner(std::function<void(TfrmConcerns &)> runner)
{
    g_runner = std::move(runner);
}

QStringList GroupLines(const QString &text)
{
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Splitting at LF leaves the CR of a CR LF pair at the end of the line. "A\r\n\r\nB" gives
        // "A" and "B"; a line of spaces is kept, as nothing is trimmed.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

QString JoinGroupLines(const QStringList &lines)
{
    // The break stands only between lines: no lines give an empty text, and the last line has no
    // break after it.
    return lines.join(QLatin1String(kGroupLineBreak));
}

GroupFilterTexts BuildGroupFilter(const QStringList &groups, const QString &field)
{
    GroupFilterTexts t;
    QString prefix = QStringLiteral(" ( ");
    QStringList patterns;
    QStringList marks;
    for (const QString &group : groups) {
        // Tested before a group is added, so the last one may carry the filter past the limit: at
        // 590 bytes another group is taken, at 600 none. Leaving the loop here keeps the list, the
        // filter and the condition to the same groups.
        if (Cp949Length(t.filter) >= kGroupFilterLimit)
            break;
        // The text goes into SQL in quotes: an apostrophe in a name is doubled.
        QString quoted = group;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        // All five arguments go in with one call, which replaces them in a single pass, so a "%1"
        // inside a group's name is not taken for a placeholder. The percent signs of the pattern
        // are arguments too, to keep them apart from the placeholder numbers.
        t.filter += QStringLiteral("%1 %2 LIKE '%3%4%5' ").arg(prefix, field, QStringLiteral("%"), quoted, QStringLiteral("%"));
        // A '%' or '_' in a group's name is that character: the bound pattern escapes it.
        marks << QStringLiteral(" %1 LIKE ? ESCAPE '\\' ").arg(field);
        // Each pass adds one mark and one value, so the question marks and the values stay in the
        // same order and number.
        t.condition.values << LikeContainsPattern(group);
        prefix = QStringLiteral(" OR ");
        if (!t.list.isEmpty())
            t.list += QStringLiteral(", ");
        t.list += group;
    }
    // Without groups all the texts stay empty, with no stray brackets. PickGroups takes an empty
    // filter to mean that there is nothing to hand over.
    if (!t.filter.isEmpty()) {
        t.filter += QStringLiteral(" ) ");
        t.condition.where = QStringLiteral(" ( ") + marks.join(QStringLiteral(" OR ")) + QStringLiteral(" ) ");
    }
    return t;
}

TfrmConcerns::TfrmConcerns(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConcerns"));
    setWindowTitle(QString::fromUtf8("소속 단체( 그룹 선택)"));
    resize(300, 420);

    labTitle = new QLabel(QString::fromUtf8("소속 단체(그룹) 선택"), this);
    labTitle->setObjectName(QStringLiteral("labTitle"));
    labTitle->setAlignment(Qt::AlignCenter);

    clbConcerns = new QListWidget(this);
    clbConcerns->setObjectName(QStringLiteral("clbConcerns"));
    // itemChanged is also sent when the program sets a tick. Without the loading_ test, filling
    // the box would write to the caller's field.
    connect(clbConcerns, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!loading_)
            clbConcernsClickCheck(item);
    });

    dbmmConcerns = new QPlainTextEdit(this);
    dbmmConcerns->setObjectName(QStringLiteral("dbmmConcerns"));
    dbmmConcerns->setReadOnly(true);
    dbmmConcerns->hide();

    bcmdSave = new QPushButton(QString::fromUtf8("적용"), this);
    bcmdSave->setObjectName(QStringLiteral("bcmdSave"));
    // Keeps Enter from pressing a button merely because it is the dialog's default.
    bcmdSave->setAutoDefault(false);
    bcmdCancel = new QPushButton(QString::fromUtf8("취소"), this);
    bcmdCancel->setObjectName(QStringLiteral("bcmdCancel"));
    bcmdCancel->setAutoDefault(false);
    connect(bcmdSave, &QPushButton::clicked, this, &TfrmConcerns::bcmdSaveClick);
    connect(bcmdCancel, &QPushButton::clicked, this, &TfrmConcerns::bcmdCancelClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bcmdSave);
    buttons->addWidget(bcmdCancel);
    auto *main = new QVBoxLayout(this);
    main->addWidget(labTitle);
    main->addWidget(clbConcerns, 1);
    main->addWidget(dbmmConcerns);
    main->addLayout(buttons);
}

TfrmConcerns::~TfrmConcerns() = default;

void TfrmConcerns::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show made by the program fills the box. Doing it again when a minimised window is
    // restored would take the already changed field for the original value.
    if (!event->spontaneous())
        FormShow();
}

QStringList TfrmConcerns::MemoLines() const
{
    return GroupLines(dbmmConcerns->toPlainText());
}

bool TfrmConcerns::IsBoxItem(const QString &text) const
{
    // Compares exactly, including case, so a stored "abc" is not the box's "ABC".
    for (int i = 0; i < clbConcerns->count(); ++i) {
        if (clbConcerns->item(i)->text() == text)
            return true;
    }
    return false;
}

QStringList TfrmConcerns::TickedGroups() const
{
    QStringList ticked;
    for (int i = 0; i < clbConcerns->count(); ++i) {
        if (clbConcerns->item(i)->checkState() == Qt::Checked)
            ticked << clbConcerns->item(i)->text();
    }
    return ticked;
}

void TfrmConcerns::FormShow()
{
    // Stays set to the end of the method, so that neither the new items nor their first ticks
    // count as clicks.
    loading_ = true;
    clbConcerns->clear();
    QStringList groups;
    FillDistinctList(QStringLiteral("CONCERN1"), QStringLiteral("CONCERN1"), groups);
    // A row without a text is no group: ticking it would make a filter that matches every
    // contact.
    groups.erase(std::remove_if(groups.begin(), groups.end(), [](const QString &g) { return g.trimmed().isEmpty(); }),
                 groups.end());
    // Sorting ignores case but removeDuplicates does not: "ABC" and "abc" end up side by side as
    // two groups.
    std::stable_sort(groups.begin(), groups.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    groups.removeDuplicates();
    for (const QString &g : std::as_const(groups)) {
        auto *item = new QListWidgetItem(g, clbConcerns);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }

    if (GroupSource && GroupSource->IsActive()) {
        sourceSeen_ = true;
        startedChange_ = false;
        // The value is kept as read, not as split lines, so reject() can compare with it and
        // restore it exactly.
        originalValue_ = GroupSource->Value(GroupField);
        const QStringList lines = GroupLines(GroupSource->AsString(GroupField));
        // Lines that match no item of the box stay in the memo, and clbConcernsClickCheck carries
        // them on from there.
        dbmmConcerns->setPlainText(lines.join(QLatin1Char('\n')));
        if (!GroupSource->IsEmpty() && !lines.isEmpty()) {
            for (int i = 0; i < clbConcerns->count(); ++i) {
                QListWidgetItem *item = clbConcerns->item(i);
                if (lines.contains(item->text()))
                    item->setCheckState(Qt::Checked);
            }
        }
    }
    loading_ = false;
}

void TfrmConcerns::clbConcernsClickCheck(QListWidgetItem *item)
{
    if (!GroupSource || !GroupSource->IsActive() || !item)
        return;
    QStringList lines = MemoLines();
    if (item->checkState() == Qt::Checked) {
        // The ticked groups in the box's order, then the lines that name no group of the box
        // (a group since removed from the categories), which a tick must not throw away.
        QStringList rebuilt = TickedGroups();
        // With A, B and C in the box and the lines X and B stored, ticking A gives A, B, X.
        for (const QString &line : std::as_const(lines)) {
            if (!IsBoxItem(line) && !rebuilt.contains(line))
                rebuilt << line;
        }
        lines = rebuilt;
    } else {
        // Unticking removes only this group's line and leaves the order of the others as it was.
        lines.removeAll(item->text());
    }
    // Has to be asked before the field is written, because writing may itself start the edit. The
    // answer decides what reject() takes back.
    if (!IsChanging(GroupSource))
        startedChange_ = true;
    if (!SetFieldString(*GroupSource, GroupField, JoinGroupLines(lines)))
        return;
    // Comes after the field has accepted the text; if it was refused, the memo keeps its former
    // lines.
    dbmmConcerns->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrmConcerns::bcmdSaveClick()
{
    // Built from the ticks and not from the memo, so it works without a source. Stored lines that
    // name no group of the box do not enter the filter.
    const GroupFilterTexts texts = BuildGroupFilter(TickedGroups(), GroupField);
    GroupList = CutToBytes(texts.list, kGroupTextBytes);
    GroupFilter = CutToBytes(texts.filter, kGroupTextBytes);
    GroupCondition = texts.condition;
    // Posts whatever change is open, including one the caller had begun before. A failure is
    // reported, and the dialog still closes as accepted.
    if (GroupSource && IsChanging(GroupSource) && !GroupSource->Post() && !GroupSource->LastErrorSilent())
        ShowMessage(GroupSource->LastError(), this);
    startedChange_ = false;
    accept();
}

void TfrmConcerns::bcmdCancelClick()
{
    reject();
}

void TfrmConcerns::reject()
{
    // "취소" leaves the caller's row as it was: the ticks made here are taken back.
    if (GroupSource && sourceSeen_ && GroupSource->IsActive()) {
        // If the chooser began the change, the whole change is cancelled. If the caller was
        // already editing, only the group field is put back, so the rest of the caller's unsaved
        // input survives.
        if (startedChange_ && IsChanging(GroupSource))
            GroupSource->Cancel();
        else if (IsChanging(GroupSource) && GroupSource->Value(GroupField) != originalValue_)
            GroupSource->SetValue(GroupField, originalValue_);
        startedChange_ = false;
    }
    QDialog::reject();
}

void PickGroups(SqlDataSet *source, const QString &field, const QString &current, QString *groupListOut,
                QString *filterOut, SqlCondition *conditionOut, QWidget *owner)
{
    Q_UNUSED(current);
    // Lives on the stack for this call only, so the results have to be copied out before it
    // returns.
    TfrmConcerns chooser(owner);
    chooser.GroupSource = source;
    chooser.GroupField = field;
    if (g_runner)
        g_runner(chooser);
    else
        chooser.exec();
    // After a cancel the filter is empty, and so it is when nothing was ticked; either way the
    // caller's values stay as they were. The condition is filled together with the filter and goes
    // by the same test.
    if (filterOut && !chooser.GroupFilter.isEmpty())
        *filterOut = chooser.GroupFilter;
    if (conditionOut && !chooser.GroupFilter.isEmpty())
        *conditionOut = chooser.GroupCondition;
    if (groupListOut && !chooser.GroupList.isEmpty())
        *groupListOut = chooser.GroupList;
}
