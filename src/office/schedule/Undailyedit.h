#pragma once
// The appointment dialog "일정 추가/수정": date (chosen through the date picker), hour,
// minute and text of one appointment. Hours and minutes are checked (00-23, 00-59).
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// Hour and minute as typed: one or two digits each, inside their range.
struct EntryTime
{
    bool ok = false;
    int hour = 0;
    int minute = 0;
};
EntryTime ParseEntryTime(const QString &hour, const QString &minute);
// SOID of an appointment: the date without separators, "_" and "hh:mm".
QString EntrySoid(const QString &date, int hour, int minute);
QString EntryTimeText(int hour, int minute);

class TfrmDailyEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDailyEdit(QWidget *owner = nullptr);

    QLineEdit *edDate = nullptr;
    QToolButton *sbDate = nullptr;
    QComboBox *cbSi = nullptr;
    QComboBox *cbBun = nullptr;
    QLineEdit *edTitle = nullptr;
    QPushButton *bcmdSave = nullptr;
    QPushButton *bcmdClose = nullptr;

    bool isOk = false; // set only by an accepted 저장

    bool ValidateDate();
    void bcmdSaveClick();
    void sbDateClick();
    EntryTime Time() const;

protected:
    void showEvent(QShowEvent *event) override;
};
