#pragma once
// The memo window "메모": one rich-text memo of a row of the caller's dataset, with the
// formatting toolbar, the stamp menu, 닫기 and 프린트. The caller binds its dataset and the
// memo column, may set the width and the read-only flag, and shows it modally.
#include <QDialog>

#include <functional>

class QMenu;
class QPushButton;
class QToolButton;
class DbRichEdit;
class RichTextToolbar;
class SqlDataSet;

class TfrmMemoview_rtf : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMemoview_rtf(QWidget *owner = nullptr);

    // Binds the dataset (positioned on the row) and its memo column.
    void Bind(SqlDataSet *dataSet, const QString &field);
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return readOnly_; }

    RichTextToolbar *toolbar = nullptr;
    DbRichEdit *rdbMemo = nullptr;
    QToolButton *sbTimeadd = nullptr;
    QPushButton *bcmdClose = nullptr;
    QPushButton *bcmdPrint = nullptr;
    QMenu *pmMemo = nullptr;

    // How a pending change is saved; by default the document goes into the field and the row
    // is posted. The schedule passes its own (a new day memo joins a row another PC saved).
    std::function<bool()> savePending;

    bool sbSavemmClick();
    void bcmdCloseClick();
    void InsertStamp(const QString &stamp);
    void UpdateSaveButton();

    // The frame and Escape ask whether to save a pending change.
    void reject() override;

private:
    bool SavePending();
    bool readOnly_ = false;
    bool closing_ = false;
};
