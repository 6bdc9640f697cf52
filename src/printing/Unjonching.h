#pragma once
// The honorifics dialog: the list of honorifics offered for a contact's JONCHING (table
// JONCHING) and the default honorific of new contacts (prn_jonching_default).
#include <QDialog>

class DataSetModel;
class DbLineEdit;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class SqlDataSet;

class TfrmJonching : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmJonching(QWidget *parent = nullptr);
    ~TfrmJonching() override;

    SqlDataSet *fqrJonching = nullptr;
    DataSetModel *dsJonching = nullptr;
    QTableView *dgConcern2 = nullptr;
    DbLineEdit *dbeJonching = nullptr;
    QToolButton *sbAppend = nullptr;
    QToolButton *sbDelete = nullptr;
    QToolButton *sbSave = nullptr;
    QToolButton *sbCancel = nullptr;
    QLineEdit *edJonching = nullptr;
    QPushButton *bcmdClose = nullptr;

    void FormShow();
    void sbAppendClick();
    // Asks "확인" first; true when a row was deleted.
    bool sbDeleteClick();
    // Posts a non-empty honorific being edited or inserted; false when nothing was posted.
    bool sbSaveClick();
    void sbCancelClick();
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    void StateChange();
};
