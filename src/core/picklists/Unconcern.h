#pragma once
// Unit Unconcern: the editor "관계" of the relation categories, level 1 in table CONCERN1 and,
// for each level-1 value, its level-2 values in table CONCERN2 (which carry a copy of their
// level-1 text). Every change is committed at once; rows are changed and deleted by the OID
// they had when they were read.
#include "core/data/Undataset.h"

#include <QDialog>

#include <functional>

class DataSetModel;
class DbLineEdit;
class QAction;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;

// The level-2 rows that belong to a level-1 row, as the level-2 list selects them.
struct Concern2Selection
{
    QString where;     // the condition, without the keyword
    QVariantList values;
};
// No level-1 rows: nothing. A level-1 value that is blank after trimming: the rows without a
// level-1 text (NULL or empty). Otherwise the rows carrying the value exactly as stored.
Concern2Selection Concern2SelectionFor(bool level1Empty, const QString &level1Value);

class TfrmConcern : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmConcern(QWidget *parent = nullptr);
    ~TfrmConcern() override;

    // The count of keys made for new rows.
    int OidCounter = 0;

    QLabel *labConcern1 = nullptr;
    QTableView *dgConcern1 = nullptr;
    DbLineEdit *dbeConcern1 = nullptr;
    QToolButton *sbAppend1 = nullptr;
    QToolButton *sbDelete1 = nullptr;
    QToolButton *sbCancel1 = nullptr;
    QToolButton *sbSave1 = nullptr;
    QLabel *labConcern2 = nullptr;
    QTableView *dgConcern2 = nullptr;
    DbLineEdit *dbeConcern2 = nullptr;
    QToolButton *sbAppend2 = nullptr;
    QToolButton *sbDelete2 = nullptr;
    QToolButton *sbCancel2 = nullptr;
    QToolButton *sbSave2 = nullptr;
    QAction *N11 = nullptr;
    QPushButton *bcmdClose = nullptr;
    SqlDataSet *fqrConcern1 = nullptr;
    SqlDataSet *fqrConcern2 = nullptr;
    DataSetModel *dsConcern1 = nullptr;
    DataSetModel *dsConcern2 = nullptr;

    void FormShow();
    void FormClose();
    void bcmdCloseClick();
    void sbAppend1Click();
    void sbDlete1Click();
    void sbCancel1Click();
    void sbSave1Click();
    void dbeConcern1KeyPress(); // Enter
    void sbAppend2Click();
    void sbDelete2Click();
    void sbCancel2Click();
    void sbSave2Click();
    void dbeConcern2KeyPress(); // Enter
    void dsConcern1StateChange();
    void dsConcern2StateChange();
    void dsConcern1DataChange();
    void fqrConcern1NewRecord(SqlDataSet &dataSet);
    void fqrConcern2NewRecord(SqlDataSet &dataSet);
    void N11Click();

    // Escape and the window frame do nothing: "닫기" is the only way out.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool Concern2MayStart();
    void ReportFailure(SqlDataSet *dataSet);
    bool Level1TextSharedByAnotherRow(const QVariant &text, const QVariant &oid);
    void CarryLevel2Rows();

    bool closing_ = false;
    QVariant renamedFrom_;  // the level-1 text of the row being edited, as read
    QVariant renamedOid_;
};

// The one relation editor while it is open, else null.
extern TfrmConcern *frmConcern;

// Opens the relation editor over the owner (the main menu, the record editor): created when
// none is open, shown modally, deleted afterwards.
void ShowConcernEditor(QWidget *owner);

// Seam: how ShowConcernEditor shows the editor (by default modally). An empty function
// restores the default.
void SetConcernEditorRunner(std::function<void(TfrmConcern &)> runner);
