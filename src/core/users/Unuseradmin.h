#pragma once
// Unit Unuseradmin: the user list "사용자 관리" over table USERINFO. Only the user "admin"
// opens it (the main window decides); every change is committed at once, and a row is
// changed or deleted by the OID and USERID it had when it was read.
#include <QDateTime>
#include <QDialog>

#include <functional>

class DataSetModel;
class QPushButton;
class QTableView;
class SqlDataSet;
class TfrmUserEdit;

class TfrmUserAdmin : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmUserAdmin(QWidget *parent = nullptr);
    ~TfrmUserAdmin() override;

    // The six digits of the next new row's OID.
    int OidCounter = 0;
    // Where "now" comes from for the OID and the dates; the clock unless a caller sets another.
    std::function<QDateTime()> Clock;

    QPushButton *bcmdAppend = nullptr;
    QPushButton *bcmdEdit = nullptr;
    QPushButton *bcmdDelete = nullptr;
    QPushButton *bcmdClose = nullptr;
    QTableView *rdgUser = nullptr;
    SqlDataSet *fqrUser = nullptr;
    DataSetModel *dsUser = nullptr;

    void FormShow();
    void FormClose();
    void bcmdAppendClick();
    void bcmdEditClick();
    void bcmdDeleteClick();
    void bcmdCloseClick();
    void fqrUserNewRecord(SqlDataSet &dataSet);
    bool fqrUserBeforePost(SqlDataSet &dataSet);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QDateTime Now() const;
    void ShowEditor();
};

// The one user list while the main window shows it, else null.
extern TfrmUserAdmin *frmUserAdmin;
// The one user editor while it is shown, else null.
extern TfrmUserEdit *frmUserEdit;

// Seam: how the user list shows its editor (by default modally). An empty function
// restores the default.
void SetUserEditRunner(std::function<void(TfrmUserEdit &)> runner);
