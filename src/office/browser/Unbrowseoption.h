#pragma once
// "인터넷 비밀번호 관리": the embedded browser's settings (address bar, the four link
// buttons) and the office's list of web sites (table BROWSE) with their logins. Passwords
// are masked in the list and in the print and shown only while "비밀번호 보기" is ticked.
#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QUrl>

class DbLineEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTextDocument;
class QToolButton;
class SqlDataSet;

// The open browser as its settings reach it: the address of the page it shows and its
// address bar. The browser window is one; the settings need nothing else of it.
class TBrowserWindow
{
public:
    virtual ~TBrowserWindow() = default;
    virtual QUrl CurrentUrl() const = 0;
    virtual void ShowAddressBar(bool show) = 0;
};
// The open browser (the site list reads its address); null while none is open.
extern TBrowserWindow *frmMainBrowse;

// The factory links of ".\system\browse_def.ini" (section WEB_LINK); a missing file or key
// gives empty texts. Each pointer may be null.
void LoadBrowseDefaults(QString *home, QString *logo, QString *news, QString *tv, QString *util);

// The categories of ".\system\urlgubun.dbd", one a line (CP949); none when the file is missing.
QStringList LoadUrlCategories();

// The site list as a grid model: the password column masked unless shown.
class SiteListModel : public DataSetModel
{
    Q_OBJECT
public:
    using DataSetModel::DataSetModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void SetShowPasswords(bool show);
    bool ShowPasswords() const { return show_; }
    static QString Mask() { return QStringLiteral("******"); }

private:
    bool show_ = false;
};

class TfrmBrowseoption : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBrowseoption(QWidget *owner = nullptr, QSqlDatabase readDb = QSqlDatabase(),
                              QSqlDatabase updateDb = QSqlDatabase());
    ~TfrmBrowseoption() override;

    QTabWidget *pages = nullptr;
    QWidget *tsOption = nullptr;
    QWidget *tsPassword = nullptr;
    // Settings page.
    QCheckBox *cbUrlview = nullptr;
    QLineEdit *edHome = nullptr;
    QLineEdit *edNews = nullptr;
    QLineEdit *edTv = nullptr;
    QLineEdit *edUtil = nullptr;
    QPushButton *sbDefault = nullptr;
    QPushButton *BitBtn3 = nullptr;
    // Site list page.
    QTableView *rdgBrowse = nullptr;
    SiteListModel *model = nullptr;
    QComboBox *dbcbGubun1 = nullptr;
    DbLineEdit *DBEdit2 = nullptr; // WWW
    QToolButton *sbGeturl = nullptr;
    QPushButton *sbGo = nullptr;
    DbLineEdit *DBEdit3 = nullptr; // IP
    DbLineEdit *DBEdit4 = nullptr; // ID
    DbLineEdit *DBEdit5 = nullptr; // PWD
    DbLineEdit *DBEdit6 = nullptr; // DOC
    QCheckBox *cbShowPwd = nullptr;
    QPushButton *bcmdAppend = nullptr;
    QPushButton *bcmdDelete = nullptr;
    QPushButton *bcmdClose = nullptr;
    QPushButton *bcmdPrint = nullptr;
    QPushButton *bcmdSave = nullptr;

    SqlDataSet *fqrBrowse = nullptr;

    void FormShow();
    void cbUrlviewClick();
    void sbDefaultClick();
    void bcmdCloseClick();
    void bcmdAppendClick();
    bool bcmdSaveClick();
    void bcmdDeleteClick();
    void sbGeturlClick();
    // Opens the site: the program of the link tool (tb_link_2) with the address as its one
    // argument, or the desktop's handler for an http or https address. False when nothing
    // was started (fewer than 6 characters, no program and no web address).
    bool sbGoClick();
    void SetShowPasswords(bool show);
    // The print-out of the list.
    void BuildPrint(QTextDocument &document) const;
    void bcmdPrintClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateButtons();
};
