#pragma once
// Unit Ungetgubun: the pick-list editor "구분 항목 관리" over the entries of one list of
// table ITEMS, and EditItemList, through which the forms let the user maintain a list.
// Every change is committed at once; a row is changed or deleted by the OID and ITEMOID it
// had when it was read.
#include "core/data/Unitemlist.h"

#include <QDialog>

#include <functional>

class DataSetModel;
class DbLineEdit;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;
class SqlDataSet;

// Width of the editor for a request: seven pixels per allowed byte when the request gives
// no width (0), else the request's width when positive; plus 40, at least 250.
int GetgubunEditorWidth(const ItemListRequest &request);

class TfrmGetgubun : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmGetgubun(const ItemListRequest &request, QWidget *parent = nullptr);
    ~TfrmGetgubun() override;

    // Public fields: the request (a copy of the catalogue entry), the result flag (always 0:
    // the editor offers no choice) and the count of keys made for new rows.
    ItemListRequest Request;
    quint8 Result = 0;
    int OidCounter = 0;
    // SORTNO of the last entry; a new entry takes the next number.
    int OrderCounter = 2;

    QLabel *labTitle = nullptr;
    QTableView *rxdbgItems = nullptr;
    DbLineEdit *dbeDoc = nullptr;
    QToolButton *sbUp = nullptr;
    QToolButton *sbDown = nullptr;
    QWidget *pnMenu = nullptr;
    QPushButton *sbAppend = nullptr;
    QPushButton *sbDelete = nullptr;
    QPushButton *sbSave = nullptr;
    QPushButton *bcmdClose = nullptr;
    SqlDataSet *fqrItems = nullptr;
    DataSetModel *dsItems = nullptr;

    void FormShow();
    void FormClose();
    void dsItemsStateChange();
    void sbAppendClick();
    void sbDeleteClick();
    void sbSaveClick();
    void NextComponent();
    void sbUpClick();
    void sbDownClick();
    void bcmdCloseClick();
    void fqrItemsNewRecord(SqlDataSet &dataSet);
    bool fqrItemsBeforePost(SqlDataSet &dataSet);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    bool OpenItems();
    bool Renumber();
    bool OrderIsDistinct();
    void Move(bool up);
    void ReportFailure();
    int HighestStoredOrder();
};

// Shows the editor for the list of the request and returns its result flag (0). The
// request is left as it was; the mode flag is not used by the editor. Changes made in the
// editor are in ITEMS when this returns. The editor is centred over `owner`'s window
// when one is given.
int EditItemList(const ItemListRequest &request, int mode = 0, QWidget *owner = nullptr);

// Seam: how EditItemList shows the editor (by default modally). An empty function restores
// the default.
void SetItemListEditorRunner(std::function<void(TfrmGetgubun &)> runner);
