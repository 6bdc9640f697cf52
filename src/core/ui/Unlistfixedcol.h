#pragma once
// `TfrmListFixedcol`: how many left columns of the contact list stay fixed while the list
// scrolls sideways (0 to 3). There is no cancel: the caller takes `FixedCols` however the
// dialog was closed.
#include <QDialog>

class QPushButton;
class QRadioButton;

class TfrmListFixedcol : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmListFixedcol(QWidget *owner = nullptr);

    int FixedCols = 0; // set by the caller before showing, read back after

    QRadioButton *rbFixed0 = nullptr; // "고정컬럼 없음 (기본값)"
    QRadioButton *rbFixed1 = nullptr;
    QRadioButton *rbFixed2 = nullptr;
    QRadioButton *rbFixed3 = nullptr;
    QPushButton *bcmdSave = nullptr; // "적 용"

    void FormShow();
    void rbFixed0Click(QRadioButton *button);
    void bcmdSaveClick();

protected:
    void showEvent(QShowEvent *event) override;
};

// Shows the dialog over the owner with the given count; returns the count it ends with.
int ChooseFixedColumns(QWidget *owner, int fixedCols);
