#pragma once
// `TfrmGetOfficename`: finds a contact by company or person name and hands back its key,
// company and name (the cash book links an entry to a contact with it).
#include <QDialog>
#include <QSqlDatabase>

#include <memory>
#include <optional>

class DataSetModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class SqlDataSet;

class TfrmGetOfficename : public QDialog
{
    Q_OBJECT
public:
    // The contacts are read on the data module's connections unless others are given.
    explicit TfrmGetOfficename(QWidget *owner = nullptr, QSqlDatabase readDb = QSqlDatabase(),
                               QSqlDatabase updateDb = QSqlDatabase());
    ~TfrmGetOfficename() override;

    int CustomerChosen = 0;
    QString ChosenOid;    // at most 21 bytes
    QString ChosenOffice; // at most 31 bytes
    QString ChosenName;   // at most 41 bytes

    QLineEdit *edSeek = nullptr;
    QCheckBox *cbOffice = nullptr;
    QCheckBox *cbName = nullptr;
    QRadioButton *rbOffice = nullptr;
    QRadioButton *rbName = nullptr;
    QPushButton *sbSeek = nullptr;
    QTableView *rdgSeek = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *bcmdSelect = nullptr;
    QPushButton *bcmdClose = nullptr;

    SqlDataSet *DataSet() const { return dataSet_.get(); }

    void FormShow();
    void sbSeekClick();
    void edSeekEnter();
    void rdgSeekDblClick();
    void bcmdCloseClick();

    // The search text "검색어 입력해 주세요" the edit starts with.
    static QString PromptText();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<SqlDataSet> dataSet_;
    DataSetModel *model_ = nullptr;
};

// What the look-up chose: nothing when the user closed it.
struct ChosenCustomer
{
    QString oid;
    QString office;
    QString name;
};
std::optional<ChosenCustomer> ChooseCustomer(QWidget *owner);
