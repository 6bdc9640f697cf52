#pragma once
// "오류 레코드 삭제": deletes the rows of one table that belong to one day, for a table that
// damaged rows keep from being read. Opened at start with the option CLEAR_ERROR_RECORD,
// for the administrator only; it says how many rows it will delete and asks first.
#include "core/data/Unsubdatabase.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Which date a row is found by: its registration date, its modification date, or the date
// its key was made.
enum class ErrorClearDateKind { Registered, Modified, Key };

// The condition for the table and day ("yyyy-mm-dd"); empty for a table not offered.
SqlCondition ErrorClearCondition(const QString &table, const QString &day, ErrorClearDateKind kind);

class TfrmError_clear : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmError_clear(QWidget *owner = nullptr);

    QLabel *Label1 = nullptr;
    QComboBox *cbTable = nullptr;
    QLineEdit *edDay = nullptr;
    QPushButton *sbMarryday = nullptr;
    QRadioButton *rbWdate = nullptr;
    QRadioButton *rbEdate = nullptr;
    QRadioButton *rbOid = nullptr;
    QPushButton *bcmdDelete = nullptr;
    QPushButton *bcmdClose = nullptr;

    // Rows deleted while the dialog was open; the open lists reload when there were any.
    int deletedRows = 0;

    void FormShow() {}
    void sbMarrydayClick();
    void bcmdDeleteClick();
};
