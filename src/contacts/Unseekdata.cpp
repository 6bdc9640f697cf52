/*
 * Turns the detailed search form into one SQL condition with positional values, plus an optional
 * seek key for the name or phone. The dialog refills its lists and captions when it is shown, and
 * on OK copies the widgets into a criteria struct. That struct goes through a builder in which
 * filled fields add an AND part, and birthday and wedding ranges become month-day runs in the
 * solar and the lunar calendar. A range end that is no date stops the build with a message and
 * leaves the dialog open. The caller takes the result only when the dialog's done flag is 1.
 */
#include "contacts/Unseekdata.h"

#include "core/data/Undm.h"
#include "core/date/Undate.h"
#include "core/ui/Ungetdate.h"
#include "core/picklists/Unconcerns.h"
#include "core/text/Uncodec.h"
#include "core/text/Unsubfunction.h"
#include "core/ui/Undialogrun.h"
#include "core/ui/Unmessage.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// The blanks at both ends let a criterion write "%1OR" and still get separate words. Each use
// brings exactly one placeholder, so a criterion over five columns must bind five values.
const QString kLike = QStringLiteral(" LIKE ? ESCAPE '\\' ");

// The days a walk over a range looks at: more than any year of either calendar (a lunar year
// with a leap month has up to 385 days), so a longer range yields every month-day.
constexpr int kMaxWalkDays = 400;

// Joins the criteria with AND, each in its own parentheses-safe text.
struct ConditionBuilder
{
    QStringList parts;
    QVariantList values;

    // The SQL text and its values must be added in the same call and in the same order: the
    // placeholders are positional, so one value too many or too few would shift all the criteria
    // behind it.
    void Add(const QString &sql, const QVariantList &v)
    {
        parts << sql;
        values += v;
    }
    SqlCondition Take() const { return SqlCondition(parts.join(QStringLiteral(" AND ")), values); }
};

QString Contains(const QString &text)
{
    return LikeContainsPattern(text);
}

// The month-day of a stored date: the last five characters of "yyyy-mm-dd", "yy-mm-dd" and
// "mm-dd" alike.
QString MonthDayOf(const QString &column)
{
    return QStringLiteral("RIGHT(TRIM(%1), 5)").arg(column);
}

// "( md >= ? AND md <= ? ) OR ..." over the runs, or nothing when there are none.
std::optional<SqlCondition> RangesCondition(const QString &column, const QList<MonthDayRange> &ranges)
{
    // No value here means that this calendar has no run to offer. The caller then leaves the side
    // out, because an empty pair of parentheses would be invalid SQL.
    if (ranges.isEmpty())
        return std::nullopt;
    const QString md = MonthDayOf(column);
    QStringList parts;
    QVariantList values;
    for (const MonthDayRange &r : ranges) {
        // Every run takes two placeholders, bound as from and then to. The comparison is between
        // texts, which works because month and day are both two digits wide.
        parts << QStringLiteral("( %1 >= ? AND %1 <= ? )").arg(md);
        values << r.from << r.to;
    }
    return SqlCondition(parts.join(QStringLiteral(" OR ")), values);
}

using MonthDayOfDay = std::function<std::optional<QString>(const QDate &)>;

// Walks the days and gathers the runs of rising month-days, then merges the runs that touch.
QList<MonthDayRange> WalkMonthDays(const QDate &start, const QDate &end, const MonthDayOfDay &monthDay,
                                   bool lunar)
{
    // A run is a stretch of month-days that only rises, so two text comparisons can describe it.
    // It breaks where the month-day falls back, as from 12-31 to 01-01 or, in the lunar calendar,
    // at the start of a leap month that repeats the number of the month before.
    QList<MonthDayRange> runs;
    if (!start.isValid() || !end.isValid() || end < start)
        return runs;
    // Both ends count, so a range from a day to itself walks one day. The cap keeps a range of
    // many years from converting thousands of days, without losing a month-day.
    const qint64 days = std::min<qint64>(start.daysTo(end) + 1, kMaxWalkDays);
    std::optional<MonthDayRange> run;
    for (qint64 i = 0; i < days; ++i) {
        const std::optional<QString> md = monthDay(start.addDays(i));
        // A day that cannot be converted closes the open run, so the run never spans a day whose
        // month-day is unknown.
        if (!md) {
            if (run)
                runs << *run;
            run.reset();
            continue;
        }
        // Days missing between two steps are still covered: going from 02-28 to 03-01 in a common
        // year keeps one run, and a stored 02-29 lies between its ends.
        if (run && *md >= run->to) {
            run->to = *md;
            continue;
        }
        if (run) {
            // The month ended before the range did: a birthday on a 30th that this month
            // lacks is kept on its day.
            if (lunar && run->to.mid(3) < QStringLiteral("30"))
                run->to = run->to.left(3) + QStringLiteral("30");
            runs << *run;
        }
        run = MonthDayRange{*md, *md};
    }
    // The last run is closed by the end of the range and not by the end of a month, so it is not
    // stretched to the 30th.
    if (run)
        runs << *run;
    // The merge below compares each run only with the last one kept, so the runs must be sorted by
    // their start first.
    std::sort(runs.begin(), runs.end(), [](const MonthDayRange &a, const MonthDayRange &b) {
        return a.from < b.from || (a.from == b.from && a.to < b.to);
    });
    QList<MonthDayRange> merged;
    for (const MonthDayRange &r : runs) {
        // A range of more than a year meets the same month-days twice. From 2023-03-01 to
        // 2024-04-03 the runs are 03-01 to 12-31 and 01-01 to 04-03; sorted and merged they become
        // the single run 01-01 to 12-31. Runs that are only neighbours stay apart, which the OR
        // between them makes harmless.
        if (!merged.isEmpty() && r.from <= merged.last().to) {
            merged.last().to = std::max(merged.last().to, r.to);
            continue;
        }
        merged << r;
    }
    return merged;
}

// A range end as the calendar reads it: IsValidDate may keep 29 February of a common year
// (a lunar date may have it); the day count takes it as 1 March.
QDate RangeDay(const QString &text)
{
    const QDate direct = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (direct.isValid())
        return direct;
    // Only a text that Qt does not accept as a date comes this far. The parts are cut by position,
    // so the text must have the ten characters of yyyy-mm-dd; anything else gives an invalid date,
    // for which the walk returns no runs.
    if (text.size() != 10)
        return {};
    bool y = false, m = false, d = false;
    const int year = text.left(4).toInt(&y);
    const int month = text.mid(5, 2).toInt(&m);
    const int day = text.mid(8, 2).toInt(&d);
    if (!y || !m || !d || month < 1 || month > 12 || day < 1 || day > 31)
        return {};
    // DayNumber counts from 0001-01-01 = 1; that day's Julian day is 1721426.
    return QDate::fromJulianDay(sunDate_::DayNumber(year, month, day) + 1721425);
}

// The month-day criterion of one date column (birthday or wedding day) over both calendars.
// False with the message when an end is no date.
bool AddAnniversaryRange(ConditionBuilder &b, QString &startText, QString &endText, const QString &column,
                         const QString &mark, bool fullDate, const QString &message, QString *error)
{
    // An end that is empty or only partly typed switches the criterion off without a message, so a
    // range needs both ends in full.
    if (startText.size() != 10 || endText.size() != 10)
        return true;
    // The check works on copies, so the caller's texts stay as they were typed when one of the
    // ends is refused.
    QString start = startText;
    QString end = endText;
    if (!sunDate.IsValidDate(start) || !sunDate.IsValidDate(end)) {
        if (error)
            *error = message;
        return false;
    }
    // The ends may come in either order. Comparing them as text is enough, since yyyy-mm-dd sorts
    // like the calendar. The ordered pair is written back for the dialog to show.
    if (start > end)
        std::swap(start, end);
    startText = start;
    endText = end;

    // With the full date the year counts too, so the column is compared as stored and the calendar
    // mark plays no part. The length test keeps out dates stored without a four-digit year, which
    // cannot be compared with the ends.
    if (fullDate) {
        b.Add(QStringLiteral(" ( %1 >= ? AND %1 <= ? AND CHAR_LENGTH(%1) = 10 ) ").arg(column), {start, end});
        return true;
    }
    const QDate from = RangeDay(start);
    const QDate to = RangeDay(end);
    QStringList sides;
    QVariantList values;
    // Adds one calendar's side: the row's mark must name that calendar and its month-day must fall
    // in one of the runs. The mark's value is bound before those of the runs because its
    // placeholder stands first in the text.
    const auto side = [&](const QString &markValue, const QList<MonthDayRange> &ranges) {
        if (const auto c = RangesCondition(column, ranges)) {
            sides << QStringLiteral("( %1 = ? AND ( %2 ) )").arg(mark, c->where);
            values << markValue;
            values += c->values;
        }
    };
    // The same solar range is read once in each calendar. For 2024-02-09 to 2024-02-11, rows
    // marked "+" must lie in 02-09 to 02-11, while rows marked "-" must lie in 12-30 or in 01-01
    // to 01-02, because the lunar year turned on 10 February.
    side(QStringLiteral("+"), SolarMonthDayRanges(from, to));
    side(QStringLiteral("-"), LunarMonthDayRanges(from, to));
    if (sides.isEmpty())
        return true;
    // The outer parentheses hold the OR of the two sides together; without them the AND joining
    // the criteria would bind to one side only.
    b.Add(QStringLiteral(" ( %1 ) ").arg(sides.join(QStringLiteral(" OR "))), values);
    return true;
}

// Range criteria of the registration, change and user dates: each end counts only with 10
// characters that read as a date; the ends are not exchanged.
void AddDateRange(ConditionBuilder &b, const QString &column, const QString &startText, const QString &endText)
{
    const auto end = [](const QString &text) -> QString {
        return text.size() == 10 ? NormalizeDateText(text) : QString();
    };
    const QString from = end(startText);
    const QString to = end(endText);
    // With a lower end, rows without a date drop out by themselves, since an empty text sorts
    // before any date and NULL matches no comparison. Only the case with an upper end alone needs
    // its own test for that.
    if (!from.isEmpty() && !to.isEmpty())
        b.Add(QStringLiteral(" ( %1 >= ? AND %1 <= ? ) ").arg(column), {from, to});
    else if (!from.isEmpty())
        b.Add(QStringLiteral(" %1 >= ? ").arg(column), {from});
    else if (!to.isEmpty())
        // A row without the date is not "before" the day.
        b.Add(QStringLiteral(" ( %1 <= ? AND %1 > '' ) ").arg(column), {to});
}

// Text of blanks counts as not filled. This only tests: the criteria for namecode, office, branch,
// duty and seekstr search the text with its outer blanks, while those for name, phone, e-mail,
// user, concerns and address trim it themselves.
bool Filled(const QString &text)
{
    return !text.trimmed().isEmpty();
}

} // namespace

// A range over the turn of the year gives two runs: 2023-12-30 to 2024-01-02 becomes 01-01 to
// 01-02 and 12-30 to 12-31.
QList<MonthDayRange> SolarMonthDayRanges(const QDate &start, const QDate &end)
{
    return WalkMonthDays(
        start, end, [](const QDate &d) -> std::optional<QString> { return d.toString(QStringLiteral("MM-dd")); },
        false);
}

// Converts each solar day and keeps the lunar month-day. For 2025-01-28 to 2025-01-29 the days are
// 12-29 and 01-01; that twelfth month has no 30th, so the first run is stretched to 12-30 and a
// birthday stored on that day is still found.
QList<MonthDayRange> LunarMonthDayRanges(const QDate &start, const QDate &end)
{
    return WalkMonthDays(
        start, end,
        [](const QDate &d) -> std::optional<QString> {
            QString lunar;
            if (sunDate.SolarToLunar(d.toString(QStringLiteral("yyyy-MM-dd")), lunar) != 1 || lunar.size() != 10)
                return std::nullopt;
            return lunar.right(5);
        },
        true);
}

QString BirthdayRangeError()
{
    return U("날짜(생일/출생일)에 오류가 있습니다. 확인해 주세요!");
}

QString MarrydayRangeError()
{
    return U("날짜(결혼) 에 오류가 있습니다. 확인해 주세요!");
}

// Changes the birthday and wedding texts of the criteria to the ordered ranges, so the caller must
// pass a copy it can read back. Returns nothing, with the message in error, at the first range
// that holds no date; with no field filled the condition is empty.
std::optional<DetailedSearch> BuildDetailedSearch(SeekCriteria &c, int isTelAutoform, QString *error)
{
    ConditionBuilder b;
    DetailedSearch search;
    if (Filled(c.name))
        b.Add(QStringLiteral(" UPPER(NAME)%1").arg(kLike), {Contains(c.name.trimmed().toUpper())});
    if (Filled(c.namecode))
        b.Add(QStringLiteral(" UPPER(NAMECODE)%1").arg(kLike), {Contains(c.namecode.toUpper())});
    if (Filled(c.office))
        b.Add(QStringLiteral(" UPPER(OFFICE)%1").arg(kLike), {Contains(c.office.toUpper())});
    if (Filled(c.branch))
        b.Add(QStringLiteral(" UPPER(BRANCH)%1").arg(kLike), {Contains(c.branch.toUpper())});
    if (Filled(c.duty))
        b.Add(QStringLiteral(" DUTY%1").arg(kLike), {Contains(c.duty)});
    // The values are the ids of the dialog's sex buttons. Men and women are each matched in two
    // stored forms, the sign and the Korean word; 0 and any other value add no criterion.
    switch (c.sex) {
    case 1:
        b.Add(QStringLiteral(" ( SEX = ? OR SEX = ? ) "), {QStringLiteral("+"), U("남")});
        break;
    case 2:
        b.Add(QStringLiteral(" ( SEX = ? OR SEX = ? ) "), {QStringLiteral("-"), U("여")});
        break;
    case 3:
        // Neither man nor woman: also the rows that never had the column filled.
        b.Add(QStringLiteral(" ( SEX = '' OR SEX IS NULL ) "), {});
        break;
    default:
        break;
    }
    QString number;
    if (Filled(c.tel)) {
        // The typed number is put into the phone layout first and then searched as contained text,
        // with one pattern for all five columns.
        number = FormatPhoneNumber(c.tel.trimmed(), isTelAutoform).trimmed();
        const QString p = Contains(number);
        b.Add(QStringLiteral(" ( HPHONE%1OR TEL1%1OR TEL2%1OR TEL3%1OR FAX2%1) ").arg(kLike), {p, p, p, p, p});
    }
    if (Filled(c.email))
        b.Add(QStringLiteral(" EMAIL%1").arg(kLike), {Contains(c.email.trimmed())});
    if (Filled(c.user))
        b.Add(QStringLiteral(" DDNAME%1").arg(kLike), {Contains(c.user.trimmed())});
    // The typed relation and the picked groups widen each other: with both, a row needs only one
    // of them. The typed text is looked up in CONCERNS only when no groups are picked, because
    // otherwise the group condition takes that place.
    const bool groups = !c.groupCondition.IsEmpty();
    if (Filled(c.concern1) && groups) {
        // Both texts go into one arg call, so nothing in the group condition can be mistaken for a
        // place marker, as it could be with chained calls.
        b.Add(QStringLiteral(" ( CONCERN1%1OR ( %2 ) ) ").arg(kLike, c.groupCondition.where),
              QVariantList{Contains(c.concern1.trimmed())} + c.groupCondition.values);
    } else if (Filled(c.concern1)) {
        const QString p = Contains(c.concern1.trimmed());
        b.Add(QStringLiteral(" ( CONCERN1%1OR CONCERNS%1) ").arg(kLike), {p, p});
    } else if (groups) {
        b.Add(QStringLiteral(" ( %1 ) ").arg(c.groupCondition.where), c.groupCondition.values);
    }
    if (Filled(c.concern2))
        b.Add(QStringLiteral(" CONCERN2%1").arg(kLike), {Contains(c.concern2.trimmed())});
    if (Filled(c.dong)) {
        const QString p = Contains(c.dong.trimmed());
        b.Add(QStringLiteral(" ( ADD11%1OR ADD21%1OR ADD12%1OR ADD22%1) ").arg(kLike), {p, p, p, p});
    }
    if (Filled(c.zip)) {
        const QString p = Contains(c.zip.trimmed());
        b.Add(QStringLiteral(" ( ZIP1%1OR ZIP2%1) ").arg(kLike), {p, p});
    }
    if (c.withPicture)
        b.Add(QStringLiteral(" PICTURE > ? "), {QString(10, QLatin1Char(' '))});
    // 1 keeps only the marked rows and 2 leaves them out. The NULL test is needed for 2, because a
    // comparison with NULL is never true and rows that were never marked would be lost.
    if (c.mask == 1)
        b.Add(QStringLiteral(" SELEC = ? "), {U("☞")});
    else if (c.mask == 2)
        b.Add(QStringLiteral(" ( SELEC <> ? OR SELEC IS NULL ) "), {U("☞")});
    if (!AddAnniversaryRange(b, c.birthStart, c.birthEnd, QStringLiteral("BIRTHDAY"), QStringLiteral("BIRTHCHK"),
                             c.birthFullDate, BirthdayRangeError(), error))
        return std::nullopt;
    // The wedding day is always searched by month-day, whatever the birthday mode says.
    if (!AddAnniversaryRange(b, c.marryStart, c.marryEnd, QStringLiteral("MARRYDAY"), QStringLiteral("MARRDCHK"),
                             false, MarrydayRangeError(), error))
        return std::nullopt;
    if (Filled(c.seekstr))
        b.Add(QStringLiteral(" UPPER(SEEKSTR)%1").arg(kLike), {Contains(c.seekstr.toUpper())});
    AddDateRange(b, QStringLiteral("WDATE"), c.wdateStart, c.wdateEnd);
    AddDateRange(b, QStringLiteral("EDATE"), c.edateStart, c.edateEnd);
    AddDateRange(b, QStringLiteral("EXT1"), c.ext1Start, c.ext1End);
    AddDateRange(b, QStringLiteral("EXT2"), c.ext2Start, c.ext2End);
    // The item number becomes part of the column name, so it is held to 1..5 here: item 3 searches
    // EXTSTR3. Item 0 is the blank choice and adds nothing.
    if (c.extstrItem >= 1 && c.extstrItem <= 5 && !c.extstrDoc.isEmpty())
        b.Add(QStringLiteral(" EXTSTR%1%2").arg(c.extstrItem).arg(kLike), {Contains(c.extstrDoc)});
    if (!c.memo.isEmpty())
        b.Add(QStringLiteral(" MEMO%1").arg(kLike), {Contains(c.memo)});

    search.condition = b.Take();
    // The list reaches the candidates of a name or a number through their search keys; the
    // condition still decides.
    QuickSearchFields keyFields;
    // Trimmed like the name criterion above, so key and condition look for the same text. A name
    // of blanks becomes empty here and leaves the key to the phone.
    keyFields.name = c.name.trimmed();
    keyFields.tel = c.tel;
    search.seek = QuickSearchSeekKey(keyFields, isTelAutoform);
    return search;
}

// ------------------------------------------------------------------ dialog

TfrmSeekdata::TfrmSeekdata(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSeekdata"));
    setWindowTitle(U("자료찾기"));
    setModal(true);

    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    root->addLayout(grid);
    int row = 0;
    // The three helpers below keep the form uniform: edit and combo create named fields with a
    // length limit, and line places them in the grid.
    const auto edit = [this](const char *objectName, int maxLength) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(objectName));
        e->setMaxLength(maxLength);
        return e;
    };
    const auto combo = [this](const char *objectName, int maxLength) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(objectName));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // The inner line edit exists only once the combo box is editable, so the limit must be set
        // after that call.
        c->lineEdit()->setMaxLength(maxLength);
        return c;
    };
    // Puts a label and one or two fields on the next grid row; a single field spans both columns.
    // The row counter is shared with the widgets added to the grid directly, so these must advance
    // it as well.
    const auto line = [&](QLabel *label, QWidget *a, QWidget *b = nullptr) {
        grid->addWidget(label, row, 0);
        if (b) {
            grid->addWidget(a, row, 1);
            grid->addWidget(b, row, 2);
        } else {
            grid->addWidget(a, row, 1, 1, 2);
        }
        ++row;
    };

    edName = edit("edName", 20);
    edNamecode = edit("edNamecode", 10);
    edOffice = edit("edOffice", 26);
    edBranch = edit("edBranch", 20);
    edDuty = edit("edDuty", 20);
    edTel = edit("edTel", 4);
    edEmail = edit("edEmail", 40);
    cblUser = combo("cblUser", 20);
    cblConcern1 = combo("cblConcern1", 10);
    cblConcern2 = combo("cblConcern2", 20);
    edDong = edit("edDong", 20);
    edZip = edit("edZip", 7);
    edSeekstr = edit("edSeekstr", 20);
    edMemo = edit("edMemo", 20);
    labConcern = new QLabel(U("관계"), this);
    labOffice = new QLabel(U("회사명"), this);
    labBranch = new QLabel(U("부서"), this);
    labDuty = new QLabel(U("직위"), this);
    labSeekstr = new QLabel(U("검색어"), this);
    labDdname = new QLabel(U("담당자"), this);
    labUserdate0 = new QLabel(this);
    labUserdate1 = new QLabel(this);
    labConcerns = new QLabel(this);
    labConcerns->setWordWrap(true);

    line(new QLabel(U("이    름"), this), edName);
    line(new QLabel(U("관리번호"), this), edNamecode);
    line(labOffice, edOffice);
    line(labBranch, edBranch);
    line(labDuty, edDuty);

    rgSex = new QButtonGroup(this);
    auto *sexBox = new QFrame(this);
    auto *sexLayout = new QHBoxLayout(sexBox);
    sexLayout->setContentsMargins(0, 0, 0, 0);
    // The ids follow the order of the captions and are the values BuildDetailedSearch switches on:
    // 0 all, 1 men, 2 women, 3 other. A caption put in between would change the meaning of those
    // after it. The mark buttons further down work the same way with 0 to 2.
    int id = 0;
    for (const char *caption : {"모두", "남자", "여자", "기타"}) {
        auto *r = new QRadioButton(U(caption), sexBox);
        rgSex->addButton(r, id++);
        sexLayout->addWidget(r);
    }
    rgSex->button(0)->setChecked(true);
    line(new QLabel(U("성    별"), this), sexBox);

    auto *telBox = new QFrame(this);
    auto *telLayout = new QHBoxLayout(telBox);
    telLayout->setContentsMargins(0, 0, 0, 0);
    telLayout->addWidget(edTel);
    telLayout->addWidget(new QLabel(U("끝에서 4자리만 입력합니다"), telBox));
    line(new QLabel(U("전화번호"), this), telBox);
    line(new QLabel(U("E-mail"), this), edEmail);
    line(labDdname, cblUser);

    sbSeekConcerns = new QToolButton(this);
    sbSeekConcerns->setObjectName(QStringLiteral("sbSeekConcerns"));
    sbSeekConcerns->setText(QStringLiteral("..."));
    sbSeekConcerns->setToolTip(U("다중 소속(그룹) 에서 검색"));
    auto *concernBox = new QFrame(this);
    auto *concernLayout = new QHBoxLayout(concernBox);
    concernLayout->setContentsMargins(0, 0, 0, 0);
    concernLayout->addWidget(cblConcern1);
    concernLayout->addWidget(cblConcern2);
    concernLayout->addWidget(sbSeekConcerns);
    line(labConcern, concernBox);
    grid->addWidget(labConcerns, row++, 1, 1, 2);
    line(new QLabel(U("주    소"), this), edDong);
    line(new QLabel(U("우편번호"), this), edZip);
    cbPic = new QCheckBox(U("사진등록된 고객"), this);
    cbPic->setObjectName(QStringLiteral("cbPic"));
    grid->addWidget(cbPic, row++, 1, 1, 2);

    rgMask = new QButtonGroup(this);
    auto *maskBox = new QFrame(this);
    auto *maskLayout = new QHBoxLayout(maskBox);
    maskLayout->setContentsMargins(0, 0, 0, 0);
    id = 0;
    for (const char *caption : {"모든 자료", "☞ 표시된 자료만 검색", "☞ 표시된 자료 제외"}) {
        auto *r = new QRadioButton(U(caption), maskBox);
        rgMask->addButton(r, id++);
        maskLayout->addWidget(r);
    }
    rgMask->button(0)->setChecked(true);
    line(new QLabel(U("표    시"), this), maskBox);

    // The date edits in the order of their calendar buttons' tags.
    const auto dateRange = [&](QLabel *label, QLineEdit *&from, const char *fromName, QLineEdit *&to,
                               const char *toName) {
        // The two edits are passed as references to the members, because they are created here and
        // the members have to be set.
        from = edit(fromName, 10);
        to = edit(toName, 10);
        auto *box = new QFrame(this);
        auto *l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        for (QLineEdit *e : {from, to}) {
            auto *b = new QToolButton(box);
            b->setText(U("▦"));
            // Tags start at 1 and follow the order of the dateRange calls: birthday 1 and 2,
            // wedding 3 and 4, up to 11 and 12 for the second user date. Button and edit join
            // their lists in the same pass, so one tag finds both; keep the two appends together.
            b->setProperty("tag", int(calendarButtons_.size()) + 1);
            calendarButtons_ << b;
            dateEdits_ << e;
            l->addWidget(e);
            l->addWidget(b);
            if (e == from)
                l->addWidget(new QLabel(QStringLiteral("~"), box));
            // Taken after the append, so it equals the tag property set above. The click handler
            // captures it by value.
            const int tag = int(calendarButtons_.size());
            connect(b, &QToolButton::clicked, this, [this, tag] { sbBirthdayClick(tag); });
        }
        line(label, box);
    };
    labBirthday = new QLabel(U("생  일"), this);
    dateRange(labBirthday, edBirthdays, "edBirthdays", edBirthdaye, "edBirthdaye");
    rbBirthmode0 = new QRadioButton(U("생일로 검색 (나이 불문)"), this);
    rbBirthmode1 = new QRadioButton(U("출생일로 검색 (나이 적용)"), this);
    rbBirthmode0->setChecked(true);
    auto *modeBox = new QFrame(this);
    auto *modeLayout = new QHBoxLayout(modeBox);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->addWidget(rbBirthmode0);
    modeLayout->addWidget(rbBirthmode1);
    grid->addWidget(modeBox, row++, 1, 1, 2);
    dateRange(new QLabel(U("결혼기념일"), this), edMarrydays, "edMarrydays", edMarrydaye, "edMarrydaye");
    grid->addWidget(new QLabel(U("생일및 결혼 기념일은 음력으로 입력된 자료도 함께 검색됩니다."), this), row++, 1, 1, 2);
    line(labSeekstr, edSeekstr);
    dateRange(new QLabel(U("등록일"), this), edWdates, "edWdates", edWdatee, "edWdatee");
    dateRange(new QLabel(U("수정일"), this), edEdates, "edEdates", edEdatee, "edEdatee");
    dateRange(labUserdate0, edUserdate0s, "edUserdate0s", edUserdate0e, "edUserdate0e");
    dateRange(labUserdate1, edUserdate1s, "edUserdate1s", edUserdate1e, "edUserdate1e");

    cbExtstr = new QComboBox(this);
    cbExtstr->setObjectName(QStringLiteral("cbExtstr"));
    cbExtstrDoc = combo("cbExtstrDoc", 30);
    // Stays hidden until a user field is chosen in the box beside it.
    cbExtstrDoc->hide();
    line(new QLabel(U("사용자 항목"), this), cbExtstr, cbExtstrDoc);
    line(new QLabel(U("메    모"), this), edMemo);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(U("검색"), this);
    btnCancel = new QPushButton(U("취소"), this);
    // Push buttons in a dialog react to Enter by default; switched off so that Enter in a field
    // does not start or cancel the search.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmSeekdata::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSeekdata::btnCancelClick);
    connect(sbSeekConcerns, &QToolButton::clicked, this, &TfrmSeekdata::sbSeekConcernsClick);
    connect(rbBirthmode0, &QRadioButton::clicked, this, &TfrmSeekdata::rbBirthmode0Click);
    connect(rbBirthmode1, &QRadioButton::clicked, this, &TfrmSeekdata::rbBirthmode1Click);
    connect(cbExtstr, &QComboBox::currentIndexChanged, this, &TfrmSeekdata::cbExtstrChange);
    // Entering this box reloads its list for the chosen first relation. The box and its inner line
    // edit are both watched, since either may be the one that receives the focus.
    cblConcern2->installEventFilter(this);
    cblConcern2->lineEdit()->installEventFilter(this);
    // Enter moves on instead of closing the dialog.
    QList<QWidget *> edits;
    // Has to run after all the fields are created, since only existing children are found. The
    // search goes down through the frames and also picks up the line edits inside the combo boxes.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
            edits << w;
    }
    InstallEnterMovesFocus(this, edits);
}

TfrmSeekdata::~TfrmSeekdata() = default;

// Gives null for a tag outside the list, which the calendar handler checks before it uses the
// edit.
QLineEdit *TfrmSeekdata::DateEditOfTag(int tag) const
{
    return tag >= 1 && tag <= dateEdits_.size() ? dateEdits_.at(tag - 1) : nullptr;
}

QToolButton *TfrmSeekdata::CalendarButton(int tag) const
{
    return tag >= 1 && tag <= calendarButtons_.size() ? calendarButtons_.at(tag - 1) : nullptr;
}

// Prepares the form at each show: resets Done, so closing the window in any way but OK counts as
// cancelled, then reloads the lists and captions. The plain line edits and the picked groups are
// not touched.
void TfrmSeekdata::FormShow()
{
    Done = 0;
    const auto fill = [](QComboBox *box, const QString &table, const QString &column) {
        QStringList items;
        FillDistinctList(table, column, items, QString());
        const QSignalBlocker block(box);
        box->clear();
        // An empty table still leaves one blank row, so that index 0 can be selected.
        box->addItems(items.isEmpty() ? QStringList{QString()} : items);
        box->setCurrentIndex(0);
    };
    fill(cblUser, QStringLiteral("USERINFO"), QStringLiteral("NAME"));
    fill(cblConcern1, QStringLiteral("CONCERN1"), QStringLiteral("CONCERN1"));
    fill(cblConcern2, QStringLiteral("CONCERN2"), QStringLiteral("CONCERN2"));

    // Stands in when there is no data module. It is a named local because s and titles refer to it
    // until the method ends.
    UserSettings none;
    const UserSettings &s = Dm ? Dm->UserSettings : none;
    const FieldTitleTable &titles = s.field_titles;
    labConcern->setText(LookupFieldTitle(titles, QStringLiteral("CONCERN1"), nullptr, U("관계")));
    labOffice->setText(LookupFieldTitle(titles, QStringLiteral("OFFICE"), nullptr, U("회사명")));
    labBranch->setText(LookupFieldTitle(titles, QStringLiteral("BRANCH"), nullptr, U("부서")));
    labDuty->setText(LookupFieldTitle(titles, QStringLiteral("DUTY"), nullptr, U("직위")));
    labSeekstr->setText(LookupFieldTitle(titles, QStringLiteral("SEEKSTR"), nullptr, U("검색어")));
    labDdname->setText(LookupFieldTitle(titles, QStringLiteral("DDNAME"), nullptr, U("담당자")));
    const auto caption = [&titles](const QString &user, const QString &column) {
        // Without a caption of the user's the field's standing name shows: a search box
        // is never left without a label.
        return Cp949Length(user) > 3 ? user : FieldCaption(titles, column);
    };
    labUserdate0->setText(caption(s.userdate_0, QStringLiteral("EXT1")));
    labUserdate1->setText(caption(s.userdate_1, QStringLiteral("EXT2")));
    {
        // Blocked so that clearing and filling the box does not run its change handler, and with
        // it a query, on the way. The handler is called once by hand below.
        const QSignalBlocker block(cbExtstr);
        cbExtstr->clear();
        // The blank first entry shifts the user fields by one, so the index of a caption is also
        // the number of its EXTSTR column.
        cbExtstr->addItem(QString());
        const QString user[5] = {s.userfield_0, s.userfield_1, s.userfield_2, s.userfield_3, s.userfield_4};
        for (int i = 0; i < 5; ++i)
            cbExtstr->addItem(caption(user[i], QStringLiteral("EXTSTR%1").arg(i + 1)));
        cbExtstr->setCurrentIndex(0);
    }
    cbExtstrChange();
}

// Copies the widgets as they stand, without checks; validation is left to BuildDetailedSearch. The
// group condition comes from the member set by the group picker, since no widget holds it.
SeekCriteria TfrmSeekdata::ReadCriteria() const
{
    SeekCriteria c;
    c.name = edName->text();
    c.namecode = edNamecode->text();
    c.office = edOffice->text();
    c.branch = edBranch->text();
    c.duty = edDuty->text();
    // checkedId gives -1 when no button is checked; that is read as 0, no restriction.
    c.sex = std::max(0, rgSex->checkedId());
    c.tel = edTel->text();
    c.email = edEmail->text();
    c.user = cblUser->currentText();
    c.concern1 = cblConcern1->currentText();
    c.groupCondition = GroupCondition;
    c.concern2 = cblConcern2->currentText();
    c.dong = edDong->text();
    c.zip = edZip->text();
    c.withPicture = cbPic->isChecked();
    c.mask = std::max(0, rgMask->checkedId());
    c.birthStart = edBirthdays->text();
    c.birthEnd = edBirthdaye->text();
    c.birthFullDate = rbBirthmode1->isChecked();
    c.marryStart = edMarrydays->text();
    c.marryEnd = edMarrydaye->text();
    c.seekstr = edSeekstr->text();
    c.wdateStart = edWdates->text();
    c.wdateEnd = edWdatee->text();
    c.edateStart = edEdates->text();
    c.edateEnd = edEdatee->text();
    c.ext1Start = edUserdate0s->text();
    c.ext1End = edUserdate0e->text();
    c.ext2Start = edUserdate1s->text();
    c.ext2End = edUserdate1e->text();
    c.extstrItem = cbExtstr->currentIndex();
    c.extstrDoc = cbExtstrDoc->currentText();
    c.memo = edMemo->text();
    return c;
}

void TfrmSeekdata::btnOkClick()
{
    SeekCriteria c = ReadCriteria();
    QString error;
    const int autoform = Dm ? Dm->UserSettings.is_tel_autoform : 0;
    // Works on the local copy, so after an error the edits still hold what was typed and the user
    // can correct it.
    const std::optional<DetailedSearch> search = BuildDetailedSearch(c, autoform, &error);
    if (!search) {
        ShowMessage(error, this);
        return;
    }
    // The ranges as they were read, the earlier day first.
    edBirthdays->setText(c.birthStart);
    edBirthdaye->setText(c.birthEnd);
    edMarrydays->setText(c.marryStart);
    edMarrydaye->setText(c.marryEnd);
    // Result and Done are set before the dialog closes, because RunDetailedSearch reads them as
    // soon as the dialog has run.
    Result = *search;
    Done = 1;
    accept();
}

void TfrmSeekdata::btnCancelClick()
{
    Done = 0;
    reject();
}

// One handler for all the calendar buttons. The edit changes only when the picker reports 1 with a
// date, so a cancelled pick keeps the old text.
void TfrmSeekdata::sbBirthdayClick(int tag)
{
    QLineEdit *e = DateEditOfTag(tag);
    if (!e)
        return;
    QString picked;
    if (PickDate(CalendarButton(tag), e->text(), picked) == 1 && !picked.isEmpty())
        e->setText(picked);
}

// Reloads the second relation's list each time the field is entered, because the first relation
// may have changed since. With a first relation chosen only its rows are offered, otherwise those
// of all relations.
void TfrmSeekdata::cblConcern2Enter()
{
    QStringList items;
    const QString concern1 = cblConcern1->currentText();
    FillListFromQuery(QStringLiteral(" SELECT DISTINCT concern2 FROM concern2 "),
                      concern1.isEmpty() ? SqlCondition() : SqlCondition(QStringLiteral(" CONCERN1 = ? "), {concern1}),
                      QStringLiteral(" ORDER BY concern2"), QStringLiteral("concern2"), items, QString());
    const QSignalBlocker block(cblConcern2);
    cblConcern2->clear();
    cblConcern2->addItems(items.isEmpty() ? QStringList{QString()} : items);
    cblConcern2->setCurrentIndex(0);
}

// Offers the stored texts of the chosen user field. A blank choice or no selection empties and
// hides the text box.
void TfrmSeekdata::cbExtstrChange()
{
    const int item = cbExtstr->currentIndex();
    const QSignalBlocker block(cbExtstrDoc);
    cbExtstrDoc->clear();
    if (item <= 0) {
        cbExtstrDoc->addItem(QString());
        cbExtstrDoc->hide();
        return;
    }
    QStringList items;
    // The list keys count from 0 and the columns from 1: item 3 reads the texts of USERFLD2 and
    // searches the column EXTSTR3.
    FillListFromQuery(QStringLiteral("SELECT doc FROM userfld "),
                      SqlCondition(QStringLiteral("SORTNO = ?"), {QStringLiteral("USERFLD%1").arg(item - 1)}),
                      QStringLiteral("ORDER BY doc "), QStringLiteral("doc"), items, QString());
    cbExtstrDoc->addItems(items.isEmpty() ? QStringList{QString()} : items);
    cbExtstrDoc->setCurrentIndex(0);
    cbExtstrDoc->show();
}

// An empty answer from the picker keeps the earlier list and condition. The list is only shown on
// the label; it is the condition that enters the search.
void TfrmSeekdata::sbSeekConcernsClick()
{
    QString list;
    SqlCondition condition;
    PickGroups(nullptr, QStringLiteral("CONCERNS"), QString(), &list, nullptr, &condition, this);
    if (!list.isEmpty())
        GroupList = list;
    if (!condition.IsEmpty())
        GroupCondition = condition;
    labConcerns->setText(GroupList);
}

void TfrmSeekdata::rbBirthmode0Click()
{
    labBirthday->setText(U("생  일"));
}

void TfrmSeekdata::rbBirthmode1Click()
{
    labBirthday->setText(U("출생일"));
}

void TfrmSeekdata::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; a refill then would throw away the choices made in the lists.
    if (!event->spontaneous())
        FormShow();
}

bool TfrmSeekdata::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn
        && (watched == cblConcern2 || watched == cblConcern2->lineEdit())) {
        cblConcern2Enter();
    }
    // The event is passed on after the reload, so the field still takes the focus as usual.
    return QDialog::eventFilter(watched, event);
}

std::optional<DetailedSearch> RunDetailedSearch(QWidget *owner)
{
    TfrmSeekdata dialog(owner);
    RunDialog(dialog);
    // Done decides, not the dialog's return code. The result is copied out before the local dialog
    // is destroyed.
    if (dialog.Done != 1)
        return std::nullopt;
    return dialog.Result;
}
