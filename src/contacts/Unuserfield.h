#pragma once
// Unit Unuserfield: "사용자 설정", the titles of the contact's user-defined fields (the five
// text fields EXTSTR1..5 and the two dates EXT1, EXT2, kept in ADDRINFO.FTITLE) and, for each
// text field, the list of values the record editor offers for it (table USERFLD).
#include <QDialog>
#include <QDateTime>

#include <functional>
#include <memory>

class DataSetModel;
class DbLineEdit;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class QTableView;
class SqlDataSet;

// A title holds at most this many CP949 bytes (4 Korean syllables).
inline constexpr int kUserTitleBytes = 8;

class TfrmUserfield : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUserfield(QWidget *owner = nullptr);
    ~TfrmUserfield() override;

    // 1 once a title was typed or the title box was given another title.
    unsigned char UserFieldsChanged = 0;
    int NewRowCounter = 0;
    // Where "now" comes from (the keys of new rows); tests set it.
    std::function<QDateTime()> Clock;

    QLineEdit *edUserdate0 = nullptr;
    QLineEdit *edUserdate1 = nullptr;
    QLineEdit *edUsertitle = nullptr;
    QButtonGroup *rgFldnum = nullptr; // ids 0..4 for "1 번 항목" .. "5 번 항목"
    QTableView *dgUserfld = nullptr;
    DbLineEdit *dbeDoc = nullptr;
    QPushButton *sbAppend1 = nullptr;
    QPushButton *sbDelete1 = nullptr;
    QPushButton *sbSave1 = nullptr;
    QPushButton *bcmdClose = nullptr;
    SqlDataSet *fqrUserfld = nullptr;

    int ChosenField() const; // 0..4

    void FormShow();
    void FormClose();
    void rgFldnumClick();
    void OpenValueList();
    void edUserdate0Exit();
    void edUserdate1Exit();
    void edUsertitleExit();
    void sbAppend1Click();
    void sbSave1Click();
    void sbDelete1Click();
    void dsUserfldStateChange();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void WriteTitle(const QString &fname, QLineEdit *box);
    void SetTitleText(QLineEdit *box, const QString &text);
    std::unique_ptr<SqlDataSet> values_;
    DataSetModel *model_ = nullptr;
    bool loading_ = false;
    bool closed_ = false;
};
