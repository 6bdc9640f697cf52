#pragma once
// Unit Unuseredit: the user editor "사용자 편집" over the current row of the user list's
// dataset, and the rights string SHARE: characters "0"/"1" counted from 0, read as 25
// characters (blank-padded) and stored without trailing blanks.
#include <QDialog>
#include <QString>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class SqlDataSet;

// Positions of SHARE that a box of the editor shows.
enum SharePosition {
    kShareDaily = 4,          // schedule
    kShareListReport = 9,     // customer statistics
    kShareCash = 13,          // cash book
    kShareCtiReport = 15,     // call statistics
    kShareDailydoc = 16,      // work log
    kShareDailydocMydata = 17 // only the user's own work log, stored inverted ("0" = only own)
};
inline constexpr int kShareLength = 25;

// The six boxes of the SHARE page in the order of SharePositions(): schedule, customer
// statistics, cash book, call statistics, work log, only own work log.
using ShareBoxes = std::array<bool, 6>;
const std::array<int, 6> &SharePositions();

// SHARE as it is read: blank-padded to 25 characters, a longer text cut at 25.
QString FormatShareText(const QString &share);
// The boxes a SHARE shows: a box is ticked when its position holds "1" (the box of
// position 17 when it holds "0"); a blank is neither.
ShareBoxes DecodeShare(const QString &share);
// The SHARE stored for the boxes: each position written "1" or "0" (position 17 the other
// way round) into the 25-character working copy, trailing blanks removed.
QString EncodeShare(const QString &shareText, const ShareBoxes &boxes);
// SHARE of a new user: 20 "0" with "1" at positions 4, 9, 13, 15, 16 and 17.
QString NewUserShare();

class TfrmUserEdit : public QDialog
{
    Q_OBJECT

public:
    // Edits the current row of `dataSet`, which the opener has put into insert or edit.
    explicit TfrmUserEdit(SqlDataSet *dataSet, QWidget *parent = nullptr);
    ~TfrmUserEdit() override;

    // The 25-character working copy of SHARE.
    QString ShareText;

    QTabWidget *pcMain = nullptr;
    QWidget *tsUser = nullptr;
    QWidget *tsShare = nullptr;
    QLineEdit *dbeId = nullptr;
    QLineEdit *dbePwd = nullptr;
    QLineEdit *dbeName = nullptr;
    QLineEdit *DBEdit4 = nullptr; // HPHONE
    QLineEdit *DBEdit5 = nullptr; // TEL1
    QLineEdit *DBEdit6 = nullptr; // BRANCH
    QLineEdit *dbeKphone = nullptr;
    QCheckBox *dbcbDuty = nullptr;
    QCheckBox *dbcbDelete = nullptr;
    QCheckBox *dbcbWrite = nullptr;
    QCheckBox *cbDaily = nullptr;
    QCheckBox *cbListReport = nullptr;
    QCheckBox *cbCash = nullptr;
    QCheckBox *cbCtiReport = nullptr;
    QCheckBox *cbDailydoc = nullptr;
    QCheckBox *cbDailydoc_mydata = nullptr;
    QPushButton *bcmdSave = nullptr;
    QPushButton *bcmdClose = nullptr;

    void FormShow();
    void dsUserStateChange();
    // True when the row was saved (the editor then closes).
    bool bcmdSaveClick();
    void bcmdCloseClick();
    void dbcbDutyClick();
    // Leaving by the window frame or Escape: a row still being typed is dropped.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    ShareBoxes ShareBoxesShown() const;

    SqlDataSet *dataSet_ = nullptr;
};
