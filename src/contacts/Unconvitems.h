#pragma once
// Unit Unconvitems: "특정 항목 일괄 수정", the change of one contact column in many rows at
// once: every row that holds the old value (or every row), optionally only the rows the
// contact list shows and only the marked ones. The new value passes the same rules a saved
// contact does, the user sees how many rows will change before saying yes, and the values
// are bound, never written into the statement.
#include "core/data/Undataset.h"
#include "core/data/Unsubdatabase.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class ContactListSource;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct ContactRuleSettings;

// A column the change offers: a row of ADDRINFO that names an editable ADDR column.
struct ConvItem
{
    QString fname; // the ADDR column
    QString fdoc;  // its caption
    int fsize = 0; // its width in CP949 bytes (0: none given)
};
// True for an ADDR column the change may write: never the key columns (OID, USERID,
// OFFICEID) nor the columns the save rules keep (USERLV, EDATE, WDATE).
bool IsConvertibleColumn(const QString &fname);
// The ADDRINFO rows ordered by FDOC that name such a column.
QList<ConvItem> LoadConvItems(const QSqlDatabase &db);

// What the user chose.
struct ConvRequest
{
    ConvItem item;
    QString oldValue;
    QString newValue;
    bool anyOld = false;       // "전체": whatever the old value
    bool onlyOnScreen = false; // "현재 화면에 출력된 자료에만 적용됩니다."
    bool onlyMarked = false;   // "☞ 표시된 자료만 적용합니다."
};

// The statement of a request, or the reason it is refused.
struct ConvStatement
{
    QString error; // a message for the user; empty when the statement may run
    QString setLine;   // "SET <column> = ?, ... "
    QVariantList setValues;
    QString whereLine; // "WHERE ... " or empty (every row)
    QVariantList whereValues;

    QString UpdateSql() const;
    QString CountSql() const;
    QVariantList UpdateValues() const { return setValues + whereValues; }
};
// listWhere is the condition of the open contact list, nothing when no list is open.
ConvStatement BuildConvStatement(const ConvRequest &request, const std::optional<SqlCondition> &listWhere,
                                 const ContactRuleSettings &settings, const QDate &today);

// Counts the rows the statement changes; -1 and the error on failure.
int CountConvRows(const QSqlDatabase &db, const ConvStatement &statement, QString *error = nullptr);
// Runs the statement in a transaction of its own; the rows changed, or -1 (nothing changed)
// and the error.
int RunConvStatement(QSqlDatabase db, const ConvStatement &statement, QString *error = nullptr);

class TfrmConvitems : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmConvitems(QWidget *parent = nullptr);

    QComboBox *rdbluItems = nullptr;
    QLineEdit *edOlddata = nullptr;
    QLineEdit *edNewdata = nullptr;
    QCheckBox *cbAll = nullptr;
    QRadioButton *rbAll = nullptr;
    QRadioButton *rbSelect = nullptr;
    QCheckBox *cbMask = nullptr;
    QPushButton *bcmdSave = nullptr;
    QPushButton *bcmdClose = nullptr;

    // The open contact list found on show, or none.
    ContactListSource *frmListdata = nullptr;
    // The rows the last change wrote (-1 before any).
    int lastChanged = -1;

    void FormShow();
    void cbAllClick();
    void bcmdSaveClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Starts a job on the count thread (`start` gets its stop handle and its answer's
    // receiver) and waits for its answer with the window answering; after a moment a box
    // says `what` and offers "중지". Nothing when the window or the program went meanwhile.
    std::optional<ChangeAnswer> RunAway(
        const QString &what,
        const std::function<void(const std::shared_ptr<AwayRead> &, const std::function<void(const ChangeAnswer &)> &)> &start);

    QList<ConvItem> items_;
};

// Opens the dialog modally (the main window's menu item).
void ShowConvitems(QWidget *parent);
