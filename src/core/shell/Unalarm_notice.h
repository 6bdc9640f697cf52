#pragma once
// The notice of an alarm that went off: the alarm's time in the clock's lime digits and its
// text, over the other windows, until the user confirms it ("확인", which also stops the
// sound). It does not take the keyboard from the window the user types in, and it blocks
// nothing: the clock goes on, and an alarm that goes off again while it is open shows in it.
#include <QTime>
#include <QWidget>

class QLabel;
class QLCDNumber;
class QPushButton;

class TfrmAlarm_notice : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmAlarm_notice(QWidget *owner = nullptr);

    QLCDNumber *mmledTime = nullptr; // "hh:mm:ss" of the alarm, lime on black
    QLabel *labAlram_doc = nullptr;  // the alarm's text
    QPushButton *sbOk = nullptr;     // "확인"

    // Shows the time and the text; an empty text gives a plain reminder.
    void ShowAlarm(const QTime &at, const QString &text);
    void sbOkClick();
};
