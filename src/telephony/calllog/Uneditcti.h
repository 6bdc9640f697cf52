#pragma once
// The record editor's page "통화/상담" (tsCti): the calls and consultations of the contact the
// editor shows, searched by period and direction, with manual consultation rows, the state
// pick list, recordings, dialling, deletes and the print-out.
#include "core/ui/Uneditorpage.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <functional>

class CallLogModel;
class QButtonGroup;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;
class ReadAgainWhenBack;
class SqlDataSet;

class TEditCtiPage : public TEditorPage
{
    Q_OBJECT
public:
    explicit TEditCtiPage(QWidget *owner = nullptr);
    ~TEditCtiPage() override;

    void EnterPage() override;
    bool LeavePage() override;
    bool HasPendingEdit() const override;
    bool SavePendingEdit() override;
    void DropPendingEdit() override;
    bool DraftOfPendingEdit(WorkDraft &draft) const override;
    void EditorShown() override;
    // Fills the editor's recording panel pnCti with the dial button and the recording controls.
    void AttachCommandBar(QWidget *panel, QWidget *bar) override;

    QDateTimeEdit *dtpStart = nullptr;
    QDateTimeEdit *dtpEnd = nullptr;
    QButtonGroup *rgSubal = nullptr; // 0 "전체", 1 "수신", 2 "걸기", 3 "일반", 4 "기타"
    QPushButton *bcmdSeek = nullptr;
    QPushButton *bcmdPrintcti = nullptr;
    QPushButton *sbHangup_log = nullptr;
    QPushButton *sbPlay_vedora = nullptr;
    QPushButton *bcmdCtidelete = nullptr;
    QPushButton *bcmdCtiappend = nullptr;
    QPushButton *bcmdCtisave = nullptr;
    QTableView *rdgCti = nullptr;
    CallLogModel *model = nullptr;
    QLineEdit *dbeDoc = nullptr;
    QComboBox *dbclDamdang = nullptr;
    QComboBox *dbclState = nullptr;
    QLabel *labGubun = nullptr;
    QLabel *labCSTime = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;
    QPlainTextEdit *DBMemo2 = nullptr;
    QMenu *pmMenu = nullptr;
    QAction *nnPlay = nullptr;
    QAction *nnRename = nullptr;
    QAction *nnStop = nullptr;
    QAction *N1 = nullptr;
    QAction *pmDelete = nullptr;

    // In the editor's command bar (null until the editor attached its bar).
    QWidget *pnCti = nullptr;
    QWidget *pnCommand = nullptr;
    QToolButton *sbHangup = nullptr; // "전화걸기"
    QToolButton *sbRecord = nullptr; // "녹취", in step with the main window's
    QToolButton *sbStop = nullptr;   // "멈춤", in step with the main window's
    QLabel *labRec = nullptr;        // "*", the recording mark

    SqlDataSet *fqrCti = nullptr;
    QStringList ListedOids; // the rows the last search listed

    // The target of "녹취 파일 다른이름으로 저장"; tests replace it.
    std::function<QString(QWidget *)> chooseSaveTarget;

    void LoadCallRows();
    void bcmdPrintctiClick();
    void bcmdCtideleteClick();
    void bcmdCtiappendClick();
    void bcmdCtisaveClick();
    void labGubunClick();
    void nnPlayClick();
    void nnRenameClick();
    void sbHangupClick();
    void sbRecordClick();
    void sbStopClick();
    void ArrangeCallTabButtons();

private:
    void FollowRow();
    void EditField(const QString &field, const QString &text);
    bool PostPending();
    void UpdateButtons();
    QString ContactOid() const;
    bool loading_ = false;
    ReadAgainWhenBack *loadAgain_ = nullptr;
    QHash<QString, QVariant> editStart_; // the typed fields as read when the edit began
};

// Registers the page with the record editor (tab "tsCti").
void RegisterCallEditorPage();
