#pragma once
// The alarm dialog "예약 시간": time of day (or minute and second of every hour), sound file
// and text of the clock's alarm. The caller fills it from the record, runs it and, when
// `AlarmAccepted` is 1, takes the values back.
#include "core/shell/Unalarm.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmGet_time_info : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGet_time_info(QWidget *owner = nullptr);

    QComboBox *cbSi = nullptr;  // hour "00" to "23"
    QComboBox *cbBun = nullptr; // minute "00", "05", ... "55"
    QComboBox *cbCho = nullptr; // second, the same items
    QCheckBox *cbLoop = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *labAlram_sound_file = nullptr;
    QToolButton *sbAlram = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *edAlram_doc = nullptr;
    QPushButton *sbSet = nullptr;
    QPushButton *sbClose = nullptr;

    unsigned char AlarmAccepted = 0; // 1 after sbSet

    // The boxes from the record: the hour item "%02d" (else "12"), the minute and second
    // items "%02d" (else "00"), the hourly box, the sound file and the text.
    void ShowAlarm(const AlarmInfo &info);
    // The record from the boxes; an hourly alarm keeps hour 12. Arms nothing.
    void TakeAlarm(AlarmInfo &info) const;

    void sbSetClick();
    void sbCloseClick();
    void cbLoopClick();
    void sbAlramClick();

    // The file dialog of sbAlramClick; tests answer it. Receives the start file, returns
    // the chosen file or an empty text when none was chosen.
    static void SetSoundFileChooser(std::function<QString(QWidget *, const QString &)> chooser);
};
