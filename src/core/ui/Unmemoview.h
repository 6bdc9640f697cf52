#pragma once
// `TfrmMemoview`: a large editor for the remarks (`MEMO`) of the current contact of the
// caller's dataset, with date and time stamps and the clipboard commands.
#include <QDialog>
#include <QPointer>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class SqlDataSet;

class TfrmMemoview : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMemoview(QWidget *owner = nullptr);
    ~TfrmMemoview() override;

    // 1: the caller saves the record itself, so closing leaves a change in its dataset.
    int CallerPosts = 0;

    QPlainTextEdit *dbMemo = nullptr;
    QPushButton *sbTimeadd = nullptr; // opens pmMemo
    QPushButton *bcmdSave = nullptr;  // "저장"
    QPushButton *bcmdClose = nullptr; // "닫기"
    QPushButton *bcmdPrint = nullptr; // "프린트"
    QMenu *pmMemo = nullptr;
    QAction *nnDate = nullptr;
    QAction *nnTime = nullptr;
    QAction *nnDatetime = nullptr;
    QAction *N6 = nullptr; // copy
    QAction *N7 = nullptr; // paste
    QAction *N8 = nullptr; // delete
    QAction *N1 = nullptr; // cut

    // dsMemo: the caller's dataset and the memo's field.
    void SetDataSet(SqlDataSet *dataSet, const QString &field = QStringLiteral("MEMO"));
    SqlDataSet *DataSet() const;

    void FormShow();
    void dsMemoStateChange();
    void bcmdSaveClick();
    void bcmdCloseClick();
    void sbTimeaddClick();
    void nnDateClick();
    void nnTimeClick();
    void nnDatetimeClick();
    void N6Click();
    void N7Click();
    void N8Click();
    void N1Click();

    void reject() override; // Esc and the title bar close like "닫기"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LoadText();
    void TextEdited();
    bool Changing() const;

    QPointer<SqlDataSet> dataSet_;
    QString field_;
    bool loading_ = false;
    bool closing_ = false;
};

// The one memo window while it is open.
extern TfrmMemoview *frmMemoview;

// Opens the memo window over the owner for the dataset's current row: width 700 with the
// list posting on close (callerPosts 0), 800 from the record editor (callerPosts 1).
void ShowMemoView(QWidget *owner, SqlDataSet *dataSet, int width, int callerPosts);
