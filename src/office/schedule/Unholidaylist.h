#pragma once
// The holiday and anniversary list "국경일 / 기념일 관리" (table SPECDAY): a month-day, solar
// or lunar, with a title, placed by the schedule's month view every year. The month and day
// are checked and normalised to "mm-dd" when the date field is left and again on 저장; a
// delete asks first.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class DataSetModel;
class DbLineEdit;
class SqlDataSet;

// A typed month-day: exactly 5 characters, the month from characters 1-2 and the day from
// characters 4-5 (blanks around the digits allowed, any separator), as "mm-dd". `valid` also
// checks the calendar: month 1-12, a solar day the month can have (29 February included, some
// year has it), a lunar day 1-30. A text of another length gives an empty text.
struct SpecdateText
{
    QString text;
    bool valid = false;
};
SpecdateText NormalizeSpecdate(const QString &typed, bool lunar);

class TfrmSpecdays : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSpecdays(QWidget *owner = nullptr);
    ~TfrmSpecdays() override;

    SqlDataSet *fqrSpecdays = nullptr;
    DataSetModel *dsSpecdays = nullptr;
    QTableView *rdgSpecdays = nullptr;
    QLabel *labHeader = nullptr;
    QPushButton *sbAppend = nullptr;
    QPushButton *sbDelete = nullptr;
    QPushButton *sbSave = nullptr;
    DbLineEdit *dbeSpecdate = nullptr;
    DbLineEdit *dbeTitle = nullptr;
    QCheckBox *cbIsoff = nullptr;
    QCheckBox *cbIsmoon = nullptr;
    QPushButton *bcmdClose = nullptr;

    void LoadSpecdays();
    void sbAppendClick();
    void sbDeleteClick();
    // False when nothing was saved (no date, a refused date, a refused post).
    bool sbSaveClick();
    void dbeSpecdateExit();
    void bcmdCloseClick();

    // The frame and Escape ask whether to save a pending change.
    void reject() override;

private:
    void dsSpecdaysStateChange();
    void ShowRow();
    void SetFlag(const QString &field, bool on);
    bool Changing() const;
    bool showing_ = false;
    bool closing_ = false;
};
