/*
 * Builds a small window that stays on top, with a digital time, the alarm's text and one button.
 * The constructor lays out the widgets without content; ShowAlarm fills them and can be called
 * again while the window is open, replacing what it showed. The button stops the sound and closes
 * the window. Closing also deletes the object, so a pointer kept elsewhere has to notice that, as
 * a QPointer does.
 */
#include "core/shell/Unalarm_notice.h"

#include "core/services/Telephony.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAlarm_notice::TfrmAlarm_notice(QWidget *owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmAlarm_notice"));
    setWindowTitle(QString::fromUtf8("알람"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *clock = new QFrame(this);
    clock->setAutoFillBackground(true);
    QPalette black = clock->palette();
    black.setColor(QPalette::Window, Qt::black);
    clock->setPalette(black);
    // Eight digits, one for each character of "hh:mm:ss".
    mmledTime = new QLCDNumber(8, clock);
    mmledTime->setSegmentStyle(QLCDNumber::Flat);
    mmledTime->setFrameShape(QFrame::NoFrame);
    mmledTime->setFixedSize(200, 44);
    QPalette lime = mmledTime->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Light, QPalette::Dark})
        lime.setColor(role, QColor(0, 255, 0));
    mmledTime->setPalette(lime);
    auto *clockRow = new QHBoxLayout(clock);
    clockRow->setContentsMargins(8, 6, 8, 6);
    clockRow->addStretch();
    clockRow->addWidget(mmledTime);
    clockRow->addStretch();

    labAlram_doc = new QLabel(this);
    labAlram_doc->setWordWrap(true);
    labAlram_doc->setAlignment(Qt::AlignCenter);
    // Without this the label would guess the format, and an alarm text that looks like markup
    // would lose its angle brackets.
    labAlram_doc->setTextFormat(Qt::PlainText);
    labAlram_doc->setMinimumHeight(48);
    QFont big = labAlram_doc->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    labAlram_doc->setFont(big);

    sbOk = new QPushButton(QString::fromUtf8("확인"), this);
    connect(sbOk, &QPushButton::clicked, this, &TfrmAlarm_notice::sbOkClick);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);
    column->addWidget(clock);
    column->addWidget(labAlram_doc);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sbOk);
    buttons->addStretch();
    column->addLayout(buttons);
    setFixedWidth(320);
}

void TfrmAlarm_notice::ShowAlarm(const QTime &at, const QString &text)
{
    const QString time = at.toString(QStringLiteral("hh:mm:ss"));
    setWindowTitle(QString::fromUtf8("알람 %1").arg(time));
    mmledTime->display(time);
    const QString shown = text.trimmed();
    // A text of blanks only counts as empty and gives the reminder.
    labAlram_doc->setText(shown.isEmpty() ? QString::fromUtf8("예약한 시간입니다.") : shown);
    // The width is fixed, so a longer text wraps and the window has to grow in height.
    adjustSize();
}

void TfrmAlarm_notice::sbOkClick()
{
    Telephony().StopSound();
    close();
}
