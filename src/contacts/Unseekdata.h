#pragma once
// Unit Unseekdata: "자료찾기", the detailed search. A modal dialog that gathers criteria over
// the contact columns and turns them into one condition over ADDR (text with '?' for each
// value, the values bound). It runs no query itself: the contact list loads its rows with
// the condition and the customer statistics count by it.
//
// Birthdays and wedding days are found by month and day on both calendars: a solar-marked
// date by the month-days of the chosen days, a lunar-marked one by the lunar month-days of
// the same days. A range may cross 31 December or the lunar new year; a date kept as "mm-dd"
// (or "yy-mm-dd") is found by its month and day like a full one. A day of a lunar leap month
// carries the number of the month it repeats, as the stored lunar dates do.
#include "contacts/Unquicksearch.h"
#include "core/data/Unsubdatabase.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// What the user filled in, control by control.
struct SeekCriteria
{
    QString name;      // edName
    QString namecode;  // edNamecode
    QString office;    // edOffice
    QString branch;    // edBranch
    QString duty;      // edDuty
    int sex = 0;       // rgSex: 0 모두, 1 남자, 2 여자, 3 기타
    QString tel;       // edTel: the last digits of a number
    QString email;     // edEmail
    QString user;      // cblUser: person in charge
    QString concern1;  // cblConcern1
    SqlCondition groupCondition; // the groups chosen with the group picker
    QString concern2;  // cblConcern2
    QString dong;      // edDong: any part of an address
    QString zip;       // edZip
    bool withPicture = false; // cbPic
    int mask = 0;      // rgMask: 0 all, 1 only marked, 2 without the marked
    QString birthStart, birthEnd; // edBirthdays, edBirthdaye
    bool birthFullDate = false;   // rbBirthmode1: the whole birth date, age included
    QString marryStart, marryEnd; // edMarrydays, edMarrydaye
    QString seekstr;   // edSeekstr
    QString wdateStart, wdateEnd;     // registration date
    QString edateStart, edateEnd;     // change date
    QString ext1Start, ext1End;       // user date 1 (EXT1)
    QString ext2Start, ext2End;       // user date 2 (EXT2)
    int extstrItem = 0; // cbExtstr: 0 none, 1..5 the user text field EXTSTR1..5
    QString extstrDoc;  // cbExtstrDoc
    QString memo;       // edMemo
};

// The result of a search: the condition (empty when nothing was asked) and, when a name or
// a phone was asked for, the search key through which the list reaches its candidates.
struct DetailedSearch
{
    SqlCondition condition;
    std::optional<ContactSeekKey> seek;
};

// One run of month-days "mm-dd" from..to, both included, in text order.
struct MonthDayRange
{
    QString from;
    QString to;
    bool operator==(const MonthDayRange &) const = default;
};

// The month-days of the days start..end on the solar calendar, as few runs as cover them
// (a range across 31 December gives two). A range of a year or more gives every month-day.
QList<MonthDayRange> SolarMonthDayRanges(const QDate &start, const QDate &end);
// The same on the lunar calendar: the lunar month-days of those days. A run that reaches the
// end of a lunar month before the range goes on takes the 30th too; days the calendar cannot
// convert add nothing, so a range wholly outside it gives no run.
QList<MonthDayRange> LunarMonthDayRanges(const QDate &start, const QDate &end);

// The messages of a date range that is no date.
QString BirthdayRangeError(); // "날짜(생일/출생일)에 오류가 있습니다. 확인해 주세요!"
QString MarrydayRangeError(); // "날짜(결혼) 에 오류가 있습니다. 확인해 주세요!"

// Builds the search from the criteria. A birthday or wedding-day range whose two ends have
// 10 characters each but are no dates gives the message and nothing else; otherwise the two
// ends of such a range are stored back normalised, the earlier first.
std::optional<DetailedSearch> BuildDetailedSearch(SeekCriteria &criteria, int isTelAutoform, QString *error);

class TfrmSeekdata : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSeekdata(QWidget *owner = nullptr);
    ~TfrmSeekdata() override;

    // Results, read by the opener after the modal run.
    DetailedSearch Result;
    std::uint8_t Done = 0;      // 1 after "검색", 0 otherwise
    QString GroupList;          // the chosen groups as the label shows them
    SqlCondition GroupCondition; // the chosen groups as a condition over CONCERNS

    QLineEdit *edName = nullptr;
    QLineEdit *edNamecode = nullptr;
    QLineEdit *edOffice = nullptr;
    QLineEdit *edBranch = nullptr;
    QLineEdit *edDuty = nullptr;
    QButtonGroup *rgSex = nullptr;
    QLineEdit *edTel = nullptr;
    QLineEdit *edEmail = nullptr;
    QComboBox *cblUser = nullptr;
    QComboBox *cblConcern1 = nullptr;
    QComboBox *cblConcern2 = nullptr;
    QToolButton *sbSeekConcerns = nullptr;
    QLabel *labConcerns = nullptr;
    QLineEdit *edDong = nullptr;
    QLineEdit *edZip = nullptr;
    QCheckBox *cbPic = nullptr;
    QButtonGroup *rgMask = nullptr;
    QLabel *labBirthday = nullptr;
    QLineEdit *edBirthdays = nullptr;
    QLineEdit *edBirthdaye = nullptr;
    QRadioButton *rbBirthmode0 = nullptr;
    QRadioButton *rbBirthmode1 = nullptr;
    QLineEdit *edMarrydays = nullptr;
    QLineEdit *edMarrydaye = nullptr;
    QLineEdit *edSeekstr = nullptr;
    QLineEdit *edWdates = nullptr;
    QLineEdit *edWdatee = nullptr;
    QLineEdit *edEdates = nullptr;
    QLineEdit *edEdatee = nullptr;
    QLineEdit *edUserdate0s = nullptr;
    QLineEdit *edUserdate0e = nullptr;
    QLineEdit *edUserdate1s = nullptr;
    QLineEdit *edUserdate1e = nullptr;
    QComboBox *cbExtstr = nullptr;
    QComboBox *cbExtstrDoc = nullptr;
    QLineEdit *edMemo = nullptr;
    QLabel *labConcern = nullptr;
    QLabel *labOffice = nullptr;
    QLabel *labBranch = nullptr;
    QLabel *labDuty = nullptr;
    QLabel *labSeekstr = nullptr;
    QLabel *labDdname = nullptr;
    QLabel *labUserdate0 = nullptr;
    QLabel *labUserdate1 = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // The date edits by the tag of their calendar buttons (1 to 12).
    QLineEdit *DateEditOfTag(int tag) const;
    QToolButton *CalendarButton(int tag) const;

    void FormShow();
    void btnOkClick();
    void btnCancelClick();
    void sbBirthdayClick(int tag);
    void cblConcern2Enter();
    void cbExtstrChange();
    void sbSeekConcernsClick();
    void rbBirthmode0Click();
    void rbBirthmode1Click();

    // The criteria as the controls hold them.
    SeekCriteria ReadCriteria() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QLineEdit *> dateEdits_;
    QList<QToolButton *> calendarButtons_;
};

// Shows the detailed search modally over `owner` with empty criteria; the search when it
// was closed with "검색", nothing when it was cancelled.
std::optional<DetailedSearch> RunDetailedSearch(QWidget *owner);
