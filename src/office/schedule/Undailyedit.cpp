/*
 * Collects one appointment's date, hour, minute and text in a modal form and turns the time into
 * the texts used for storing it. Control ends in the save handler, which checks date, then text,
 * then time, and closes the dialog as accepted only when all three pass. The caller reads the
 * values back from the public widgets and through Time(), which parses the combo boxes anew on
 * each call. The free functions hold no state of their own and can be used without a dialog.
 */
#include "office/schedule/Undailyedit.h"

#include "core/date/Undate.h"
#include "core/ui/Ungetdate.h"
#include "core/text/Unsubfunction.h"
#include "core/ui/Unmessage.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
// Digits are tested one by one because toInt alone would also take a sign: " 7 " gives 7, while
// "+5" and "" are refused. A number above max is still written to out, so out counts only when the
// result is true.
bool ReadPart(const QString &text, int max, int &out)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 2)
        return false;
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    out = t.toInt();
    return out >= 0 && out <= max;
}
} // namespace

EntryTime ParseEntryTime(const QString &hour, const QString &minute)
{
    EntryTime t;
    // The minute is not read once the hour fails, so "24" and "30" give ok false, hour 24 and
    // minute 0. Check ok before using either number.
    t.ok = ReadPart(hour, 23, t.hour) && ReadPart(minute, 59, t.minute);
    return t;
}

QString EntryTimeText(int hour, int minute)
{
    // Padding to two digits makes text order equal time order: 9 and 5 give "09:05", which sorts
    // before "10:00".
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QString EntrySoid(const QString &date, int hour, int minute)
{
    // Built from date and time alone, so two appointments in the same minute get the same text.
    return sunDate.StripSeparators(date) + QLatin1Char('_') + EntryTimeText(hour, minute);
}

TfrmDailyEdit::TfrmDailyEdit(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmDailyEdit"));
    setWindowTitle(U("일정 추가/수정"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    edDate = new QLineEdit(this);
    edDate->setObjectName(QStringLiteral("edDate"));
    edDate->setReadOnly(true);
    edDate->setMaxLength(10);
    sbDate = new QToolButton(this);
    sbDate->setObjectName(QStringLiteral("sbDate"));
    sbDate->setText(QStringLiteral("..."));
    cbSi = new QComboBox(this);
    cbSi->setObjectName(QStringLiteral("cbSi"));
    cbSi->setEditable(true);
    for (int h = 0; h < 24; ++h)
        cbSi->addItem(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
    cbSi->lineEdit()->setMaxLength(2);
    cbSi->setEditText(QStringLiteral("12"));
    cbBun = new QComboBox(this);
    cbBun->setObjectName(QStringLiteral("cbBun"));
    cbBun->setEditable(true);
    // The list offers steps of five, but the box is editable, so a typed 07 is accepted too.
    for (int m = 0; m < 60; m += 5)
        cbBun->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    cbBun->lineEdit()->setMaxLength(2);
    cbBun->setEditText(QStringLiteral("00"));
    edTitle = new QLineEdit(this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    edTitle->setMaxLength(60);
    edTitle->setMinimumWidth(320);
    bcmdSave = new QPushButton(U("저장"), this);
    bcmdSave->setObjectName(QStringLiteral("bcmdSave"));
    bcmdClose = new QPushButton(U("닫기"), this);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    // In a QDialog, push buttons are auto-default; left on, Enter in a field would press one
    // instead of moving the focus.
    bcmdSave->setAutoDefault(false);
    bcmdClose->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(U("날  짜"), this), 0, 0);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(edDate);
    dateRow->addWidget(sbDate);
    dateRow->addSpacing(12);
    dateRow->addWidget(cbSi);
    dateRow->addWidget(new QLabel(U("시"), this));
    dateRow->addWidget(cbBun);
    dateRow->addWidget(new QLabel(U("분"), this));
    dateRow->addStretch(1);
    grid->addLayout(dateRow, 0, 1);
    grid->addWidget(new QLabel(U("내  용"), this), 1, 0);
    grid->addWidget(edTitle, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bcmdSave);
    buttons->addWidget(bcmdClose);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(bcmdSave, &QPushButton::clicked, this, &TfrmDailyEdit::bcmdSaveClick);
    connect(bcmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(sbDate, &QToolButton::clicked, this, &TfrmDailyEdit::sbDateClick);
    // Enter moves to the next control (NextComponent).
    InstallEnterMovesFocus(this, {edTitle, cbSi, cbBun, edDate});
}

void TfrmDailyEdit::showEvent(QShowEvent *event)
{
    // Cleared at each showing, so a dialog used again does not carry over an earlier acceptance.
    isOk = false;
    QDialog::showEvent(event);
}

bool TfrmDailyEdit::ValidateDate()
{
    // The text must already be in normalized form; a date that normalizing would change is
    // refused, not corrected.
    if (!NormalizeDateText(edDate->text()).isEmpty() && NormalizeDateText(edDate->text()) == edDate->text())
        return true;
    ShowMessage(U("날짜형식이 올바른지 확인하시고, 다시 입력하세요"), this, U("날짜에러"));
    return false;
}

EntryTime TfrmDailyEdit::Time() const
{
    return ParseEntryTime(cbSi->currentText(), cbBun->currentText());
}

void TfrmDailyEdit::bcmdSaveClick()
{
    if (!ValidateDate())
        return;
    if (edTitle->text().isEmpty()) {
        ShowMessage(U("메모란은 필수 입력란입니다. 확인해 주세요!"), this);
        return;
    }
    if (!Time().ok) {
        ShowMessage(U("시간을 확인해 주세요. (시: 00-23, 분: 00-59)"), this);
        return;
    }
    // Set before accept(), which emits its signals at once, so their receivers already see it.
    isOk = true;
    accept();
}

void TfrmDailyEdit::sbDateClick()
{
    QString chosen;
    // A cancelled or empty choice keeps the date as it was.
    if (PickDate(sbDate, edDate->text(), chosen) == 1 && !chosen.isEmpty())
        edDate->setText(chosen);
}
