/*
 * Deletes the rows of a chosen table that match a chosen day, after counting them and asking the
 * user. The dialog collects table, day and kind of date; ErrorClearCondition turns them into one
 * SQL condition, and that same condition serves both the count and the deletion. An empty
 * condition means that nothing may be deleted. Call rows go through the telephony service, the
 * other tables through the update connection of `Dm`. `deletedRows` adds up over several deletions
 * while the dialog stays open.
 */
#include "core/shell/Unerror_clear.h"

#include "core/data/Undm.h"
#include "core/services/Telephony.h"
#include "core/ui/Ungetdate.h"
#include "core/text/Unsubfunction.h"
#include "core/ui/Unmessage.h"
#include "core/text/Untext.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The day is bound as a parameter and never written into the SQL text. For the key, "2024-03-15"
// becomes the digits 20240315 and, without the century, the prefix 240315.
SqlCondition ErrorClearCondition(const QString &table, const QString &day, ErrorClearDateKind kind)
{
    // The key begins with the day it was made, "yymmdd".
    const QString keyDay = GetDigits(day).mid(2);
    // Six digits are required because a shorter prefix would match the keys of more than one day:
    // 2403 would take a whole month.
    if (kind == ErrorClearDateKind::Key && keyDay.size() == 6)
        return SqlCondition(QStringLiteral("OID STARTING WITH ?"), {keyDay});
    if (kind == ErrorClearDateKind::Key)
        return {};
    // CTI has one date column here, so registered and modified give the same condition. The prefix
    // match also finds values in which more text follows the day.
    if (table == QLatin1String("CTI"))
        return SqlCondition(QStringLiteral("CSTIME STARTING WITH ?"), {day});
    if (table == QLatin1String("CASH") || table == QLatin1String("ADDR") || table == QLatin1String("ADDRMEMO")) {
        const QString column = kind == ErrorClearDateKind::Registered ? QStringLiteral("WDATE") : QStringLiteral("EDATE");
        return SqlCondition(column + QStringLiteral(" = ?"), {day});
    }
    return {};
}

TfrmError_clear::TfrmError_clear(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(U("오류 레코드 삭제"));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(U("프로그램 사용시 예기치 않는 상황(정전 등)으로 인해\r\n자료에 문제가 있을 경우 문제가 되는 자료( 레코드)를\r\n"
                          "일자별로 일괄 삭제 하는 기능입니다.\r\n다른 복구의 노력에도 불구하고 특정 자료에 의해 \r\n"
                          "전체 자료가 읽혀지지 않을 경우 \r\n해당 날짜에 속하는 자료를 모두 일괄 삭제 합니다.\r\n*\r\n"
                          "* 삭제된 자료는 복구가 불가능 합니다. **"),
                        this);
    layout->addWidget(Label1);
    auto *group = new QGroupBox(U("삭제할 자료 : 날짜 선택"), this);
    auto *grid = new QGridLayout(group);
    cbTable = new QComboBox(group);
    // The empty first entry is the one selected at the start, so a table has to be picked on
    // purpose before anything can be deleted.
    cbTable->addItems({QString(), QStringLiteral("CTI"), QStringLiteral("CASH"), QStringLiteral("ADDR"),
                       QStringLiteral("ADDRMEMO")});
    cbTable->setCurrentIndex(0);
    edDay = new QLineEdit(group);
    // The day can't be typed; it comes from the date picker, which keeps free text out of the
    // condition.
    edDay->setReadOnly(true);
    edDay->setMaxLength(10);
    sbMarryday = new QPushButton(QStringLiteral("..."), group);
    rbWdate = new QRadioButton(U("등록일"), group);
    rbEdate = new QRadioButton(U("수정일"), group);
    rbOid = new QRadioButton(U("등록일 ( OID )"), group);
    rbOid->setChecked(true);
    grid->addWidget(cbTable, 0, 0, 1, 3);
    grid->addWidget(edDay, 1, 0, 1, 2);
    grid->addWidget(sbMarryday, 1, 2);
    grid->addWidget(rbWdate, 2, 0);
    grid->addWidget(rbEdate, 2, 1);
    grid->addWidget(rbOid, 2, 2);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    bcmdDelete = new QPushButton(U("삭제"), this);
    bcmdClose = new QPushButton(U("닫기"), this);
    buttons->addStretch(1);
    buttons->addWidget(bcmdDelete);
    buttons->addWidget(bcmdClose);
    layout->addLayout(buttons);
    connect(sbMarryday, &QPushButton::clicked, this, [this] { sbMarrydayClick(); });
    connect(bcmdDelete, &QPushButton::clicked, this, [this] { bcmdDeleteClick(); });
    connect(bcmdClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmError_clear::sbMarrydayClick()
{
    QString picked;
    // With any other result the day chosen before stays in place.
    if (PickDate(this, edDay->text(), picked) == 1)
        edDay->setText(picked);
}

void TfrmError_clear::bcmdDeleteClick()
{
    const QString table = cbTable->currentText();
    if (table.isEmpty()) {
        ShowMessage(U("삭제할 테이블이 선택되지 않았습니다. "), this);
        return;
    }
    if (edDay->text().isEmpty()) {
        ShowMessage(U("삭제할 자료의 날짜가 선택되지 않았습니다. "), this);
        return;
    }
    const ErrorClearDateKind kind = rbWdate->isChecked()   ? ErrorClearDateKind::Registered
                                    : rbEdate->isChecked() ? ErrorClearDateKind::Modified
                                                           : ErrorClearDateKind::Key;
    const SqlCondition condition = ErrorClearCondition(table, edDay->text(), kind);
    // This has to come before the count and the deletion: an empty condition names no day to limit
    // them to. `Dm` is checked here because the deletion below uses its connection.
    if (condition.IsEmpty() || !Dm)
        return;
    const int count = CountRows(table, condition);
    if (count <= 0) {
        ShowMessage(U("삭제할 자료가 없습니다. "), this);
        return;
    }
    if (!AskYesNo(U("%1 테이블에서 %2 건의 자료를 삭제합니다.\r\n삭제된 자료는 복구가 불가능 합니다.\r\n삭제하시겠습니까 ?")
                      .arg(table)
                      .arg(count),
                  this, U("확인")))
        return;
    // A refusal or a failed statement is said as such, never as a finished job.
    // Call rows have one writer, the telephony subsystem's log.
    const bool deleted = table == QLatin1String("CTI") ? Telephony().DeleteCallRows(condition)
                                                       : DeleteRows(Dm->fdbAddr_update, table, condition);
    if (!deleted) {
        ShowMessage(U("자료를 삭제하지 못했습니다. "), this);
        return;
    }
    // Adds the number counted before the question, and only after the deletion has succeeded, so a
    // refused or failed one leaves the total unchanged.
    deletedRows += count;
    ShowMessage(U("작업이 완료되었습니다. "), this);
}
