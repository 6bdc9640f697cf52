/*
 * Runs a modal calendar dialog and hands the chosen day back as text. Free functions work out a
 * target day, and the slots apply it to calDate, whose selection is the one date that counts;
 * followCalendar copies it into the year and month boxes. m_changeAttached is down while code
 * writes to the widgets, so their change signals do not run back into the form, and FormShow
 * raises it once the opening state is set. OK and a double click both end in calDateDblClick,
 * which fills PickedDate and PickedOk for PickDate to read after exec.
 */
#include "core/ui/Ungetdate.h"

#include "core/date/Undate.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

TfrmGetdate *frmGetdate = nullptr;

QDate ClampDate(int year, int month, int day)
{
    // Tested first, so DaysInMonth is asked only about real months. The day is lowered but not
    // raised: day 0 stays 0 and makes the QDate invalid.
    if (month < 1 || month > 12)
        return QDate();
    return QDate(year, month, std::min(day, sunDate.DaysInMonth(year, month)));
}

QDate DateForYearMonth(const QDate &current, int year, int month)
{
    // This also refuses a year that is still being typed: "202" on the way to 2024 lies below
    // 1882, so the calendar waits for the fourth digit. The month is left to ClampDate, where 0
    // (no month selected) yields an invalid date.
    if (!current.isValid() || year < kGetdateFirstYear || year > kGetdateLastYear)
        return QDate();
    return ClampDate(year, month, current.day());
}

QDate StepDate(const QDate &current, DateStep step)
{
    if (!current.isValid())
        return current;
    int year = current.year();
    int month = current.month();
    switch (step) {
    case DateStep::YearBack:
        --year;
        break;
    case DateStep::YearForward:
        ++year;
        break;
    case DateStep::MonthBack:
        if (month == 1) {
            --year;
            month = 12;
        } else {
            --month;
        }
        break;
    case DateStep::MonthForward:
        if (month == 12) {
            ++year;
            month = 1;
        } else {
            ++month;
        }
        break;
    }
    // Tested after the wrap, so a month step is held at the edges too: 2040-12 forward becomes
    // 2041-01 and 1882-01 back becomes 1881-12, and both return the date unchanged.
    if (year < kGetdateFirstYear || year > kGetdateLastYear)
        return current;
    // The lowered day is not remembered: January 31 goes to February 28 in a common year, and the
    // next step forward gives March 28.
    return ClampDate(year, month, current.day());
}

namespace {

QComboBox *twoDigitBox(QWidget *parent, int first, int last, int step)
{
    auto *box = new QComboBox(parent);
    // The box has a line edit only once it is editable, so this must come before setMaxLength.
    // Being editable also lets it show values between the steps, such as minute 37 in a list of
    // fives.
    box->setEditable(true);
    for (int v = first; v <= last; v += step)
        box->addItem(QString::asprintf("%02d", v));
    box->lineEdit()->setMaxLength(2);
    return box;
}

// Counts the digits 0 to 9 and ignores separators: "2024-05-17" has 8 and "24-05-17" has 6, so
// both pass, while "05-17" has 4 and does not.
bool hasFullDateDigits(const QString &text)
{
    int digits = 0;
    for (QChar c : text)
        digits += (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? 1 : 0;
    return digits == 6 || digits == 8;
}

QToolButton *stepButton(QWidget *parent, const QString &glyph, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setText(glyph);
    button->setToolTip(hint);
    return button;
}

} // namespace

TfrmGetdate::TfrmGetdate(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , Clock([] { return QDateTime::currentDateTime(); })
{
    setWindowTitle(QStringLiteral("달력"));

    cbYear = new QComboBox(this);
    cbYear->setEditable(true);
    for (int y = kGetdateFirstYear; y <= 2039; ++y)
        cbYear->addItem(QString::number(y));
    cbYear->lineEdit()->setMaxLength(4);
    // Without this, Enter in the box would append the typed year to the list.
    cbYear->setInsertPolicy(QComboBox::NoInsert);

    cbMonth = new QComboBox(this);
    for (int m = 1; m <= 12; ++m)
        cbMonth->addItem(QString::asprintf("%02d", m));

    sbLleft = stepButton(this, QStringLiteral("«"), QStringLiteral("1년 전"));
    sbLeft = stepButton(this, QStringLiteral("‹"), QStringLiteral("1개월전"));
    sbRight = stepButton(this, QStringLiteral("›"), QStringLiteral("1개월뒤"));
    sbRright = stepButton(this, QStringLiteral("»"), QStringLiteral("1년 후"));

    calDate = new QCalendarWidget(this);
    calDate->setFirstDayOfWeek(Qt::Sunday);
    calDate->setNavigationBarVisible(false);
    calDate->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calDate->setGridVisible(false);
    // The calendar gets the same limits as StepDate and DateForYearMonth, so its own keys and
    // wheel cannot leave the years that the buttons and boxes accept.
    calDate->setMinimumDate(QDate(kGetdateFirstYear, 1, 1));
    calDate->setMaximumDate(QDate(kGetdateLastYear, 12, 31));

    labToday = new QLabel(QStringLiteral("오늘"), this);
    labToday->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal; eventFilter turns the mouse release into labTodayClick.
    labToday->installEventFilter(this);

    bcmdOk = new QPushButton(QStringLiteral("확인"), this);
    bcmdOk->setDefault(true);
    bcmdCancel = new QPushButton(QStringLiteral("취소"), this);

    pnTime = new QFrame(this);
    cbSi = twoDigitBox(pnTime, 0, 23, 1);
    cbBun = twoDigitBox(pnTime, 0, 55, 5);
    cbCho = twoDigitBox(pnTime, 0, 55, 5);
    auto *timeRow = new QHBoxLayout(pnTime);
    timeRow->setContentsMargins(0, 0, 0, 0);
    timeRow->addWidget(cbSi);
    timeRow->addWidget(new QLabel(QStringLiteral("시"), pnTime));
    timeRow->addWidget(cbBun);
    timeRow->addWidget(new QLabel(QStringLiteral("분"), pnTime));
    timeRow->addWidget(cbCho);
    timeRow->addWidget(new QLabel(QStringLiteral("초"), pnTime));
    timeRow->addStretch();

    auto *top = new QHBoxLayout;
    top->addWidget(sbLleft);
    top->addWidget(sbLeft);
    top->addStretch();
    top->addWidget(cbYear);
    top->addWidget(cbMonth);
    top->addStretch();
    top->addWidget(sbRight);
    top->addWidget(sbRright);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(labToday);
    bottom->addStretch();
    bottom->addWidget(bcmdOk);
    bottom->addWidget(bcmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(calDate, 1);
    layout->addWidget(pnTime);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Fires on each keystroke as well as on a list choice, so cbYearChange has to cope with
    // half-typed years.
    connect(cbYear, &QComboBox::currentTextChanged, this, [this] { cbYearChange(); });
    connect(cbMonth, &QComboBox::currentIndexChanged, this, [this] { cbYearChange(); });
    connect(sbLleft, &QToolButton::clicked, this, [this] { sbLleftClick(); });
    connect(sbLeft, &QToolButton::clicked, this, [this] { sbLeftClick(); });
    connect(sbRight, &QToolButton::clicked, this, [this] { sbRightClick(); });
    connect(sbRright, &QToolButton::clicked, this, [this] { sbRrightClick(); });
    connect(calDate, &QCalendarWidget::activated, this, [this] { calDateDblClick(); });
    // The calendar's own keys and wheel move it across months too; the boxes follow.
    connect(calDate, &QCalendarWidget::selectionChanged, this, [this] {
        // Selections made by code arrive here as well, with the flag down, and are passed over:
        // those methods either update the boxes themselves or started from them.
        if (m_changeAttached)
            followCalendar();
    });
    connect(bcmdOk, &QPushButton::clicked, this, [this] { bcmdOkClick(); });
    connect(bcmdCancel, &QPushButton::clicked, this, [this] { bcmdCancelClick(); });
}

TfrmGetdate::~TfrmGetdate() = default;

// Calling an empty std::function would throw, so a Clock that was set to nothing falls back to the
// current time.
QDateTime TfrmGetdate::now() const
{
    return Clock ? Clock() : QDateTime::currentDateTime();
}

void TfrmGetdate::setTimeBoxes(const QTime &time)
{
    // Set as text and not by index, because the minute and second lists hold only multiples of
    // five.
    cbSi->setEditText(QString::asprintf("%02d", time.hour()));
    cbBun->setEditText(QString::asprintf("%02d", time.minute()));
    cbCho->setEditText(QString::asprintf("%02d", time.second()));
}

void TfrmGetdate::followCalendar()
{
    // The old state is put back at the end, so this works both inside a method that already
    // lowered the flag and from the calendar's own signal, where it is up.
    const bool attached = m_changeAttached;
    m_changeAttached = false;
    const QDate shown = calDate->selectedDate();
    const QString year = QString::number(shown.year());
    if (cbYear->currentText() != year) {
        const int index = cbYear->findText(year);
        if (index >= 0)
            cbYear->setCurrentIndex(index);
        else
            cbYear->setEditText(year); // 2040: reachable, though not in the list
    }
    // The list starts at January, so month 1 is index 0; cbYearChange adds the 1 back.
    cbMonth->setCurrentIndex(shown.month() - 1);
    m_changeAttached = attached;
}

void TfrmGetdate::ClampDay(int year, int month, int day)
{
    const QDate date = ClampDate(year, month, day);
    // An impossible month or day leaves the calendar where it is.
    if (date.isValid())
        calDate->setSelectedDate(date);
}

void TfrmGetdate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs each time the dialog is shown, so InitialDate and Clock must be set before exec to have
    // an effect.
    FormShow();
}

void TfrmGetdate::FormShow()
{
    m_changeAttached = false;

    const QDateTime current = now();
    QDate opening = current.date();
    if (!InitialDate.isEmpty()) {
        // A copy is validated and parsed, so InitialDate keeps what the caller set.
        QString text = InitialDate;
        sunDate_::DateRecord parsed;
        // Only a full date (6 or 8 digits once validated) names a day; a month-day alone
        // opens on today, as the parser would read it.
        if (sunDate.IsValidDate(text) && hasFullDateDigits(text)) {
            sunDate_::ParseDate(text, parsed);
            // A stored February 29 of a common year (kept for lunar dates) opens on the 28th,
            // and a date the calendar cannot show opens on today.
            const QDate initial = ClampDate(parsed.year, parsed.month, parsed.day);
            if (initial.isValid() && initial.year() >= kGetdateFirstYear && initial.year() <= kGetdateLastYear)
                opening = initial;
        }
    }

    setTimeBoxes(current.time());
    // The selection comes before followCalendar, which reads it back to fill the boxes.
    calDate->setSelectedDate(opening);
    followCalendar();

    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

    // Raised only now that boxes and calendar agree; from here on changes to the boxes move the
    // calendar.
    m_changeAttached = true;
    calDate->setFocus();
}

void TfrmGetdate::cbYearChange()
{
    if (!m_changeAttached)
        return;
    bool ok = false;
    const int year = cbYear->currentText().trimmed().toInt(&ok);
    // An emptied box or letters end here and leave the calendar alone.
    if (!ok)
        return;
    const QDate target = DateForYearMonth(calDate->selectedDate(), year, cbMonth->currentIndex() + 1);
    if (!target.isValid())
        return;
    // Lowered so that selectionChanged does not call followCalendar and write to the box the user
    // is typing in.
    m_changeAttached = false;
    calDate->setSelectedDate(target);
    m_changeAttached = true;
}

void TfrmGetdate::step(DateStep how)
{
    // At the edge of the range StepDate gives back the same date, so the button then changes
    // nothing.
    const QDate target = StepDate(calDate->selectedDate(), how);
    m_changeAttached = false;
    calDate->setSelectedDate(target);
    followCalendar();
    m_changeAttached = true;
}

void TfrmGetdate::sbLeftClick()
{
    step(DateStep::MonthBack);
}

void TfrmGetdate::sbRightClick()
{
    step(DateStep::MonthForward);
}

void TfrmGetdate::sbLleftClick()
{
    step(DateStep::YearBack);
}

void TfrmGetdate::sbRrightClick()
{
    step(DateStep::YearForward);
}

void TfrmGetdate::labTodayClick()
{
    // Date and time come from one reading of the clock, so they belong together even when midnight
    // passes in between.
    const QDateTime current = now();
    m_changeAttached = false;
    calDate->setSelectedDate(current.date());
    setTimeBoxes(current.time());
    followCalendar();
    m_changeAttached = true;
}

// Shared by the double click, the calendar's Enter key and the OK button. The results are stored
// before accept, because accept ends exec and PickDate then reads them.
void TfrmGetdate::calDateDblClick()
{
    const QDate chosen = calDate->selectedDate();
    PickedDate = sunDate.FormatDate(chosen.year(), chosen.month(), chosen.day());
    PickedOk = 1;
    accept();
}

void TfrmGetdate::bcmdOkClick()
{
    calDateDblClick();
}

void TfrmGetdate::bcmdCancelClick()
{
    PickedOk = 0;
    reject();
}

bool TfrmGetdate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == labToday && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        labTodayClick();
        // The release is used up here; other buttons and events go on to QDialog.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

int PickDate(QWidget *sender, const QString &initialDate, QString &result)
{
    Q_UNUSED(sender);
    result.clear();

    // A fresh dialog every time; the global pointer names it while it runs.
    auto dialog = std::make_unique<TfrmGetdate>();
    // Remembered and put back afterwards, so a picker opened while another one runs leaves the
    // outer pointer intact.
    TfrmGetdate *const previous = frmGetdate;
    frmGetdate = dialog.get();
    // Text of another length, such as "20240517" with 8 characters, is not passed on, and the
    // dialog opens on today.
    if (initialDate.size() == 10)
        dialog->InitialDate = initialDate;
    dialog->exec();
    int picked = 0;
    // Decided by PickedOk, which starts at 0 and is set to 1 only by a choice; on every other way
    // out the result stays empty.
    if (dialog->PickedOk == 1) {
        result = dialog->PickedDate;
        picked = 1;
    }
    frmGetdate = previous;
    return picked;
}
