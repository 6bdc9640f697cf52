#pragma once
// The rich edit of the memos and its toolbar. DbRichEdit shows a text-blob field that holds
// RTF and writes the document back as RTF when the row is posted; typing starts an edit of
// the row (an insert when the dataset has no row). RichTextToolbar is the formatting bar of
// the day memo, the memo window and the work log: font, bold, italic, underline, colour,
// bullets, undo, cut, copy, paste, the stamp menu and save.
#include <QLabel>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include <functional>

class QToolButton;
#include "core/data/Undataset.h"
#include "core/text/Unrtf.h"
#include "core/ui/Unsubgrid.h" // ShowDataSetError

class DbRichEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit DbRichEdit(QWidget *parent = nullptr);

    void Bind(SqlDataSet *dataSet, const QString &field);
    SqlDataSet *DataSet() const { return dataSet_; }
    const QString &Field() const { return field_; }
    // Shows the field of the dataset's current row; an empty memo without one.
    void Reload();
    // Writes the document as RTF into the field while the row is being inserted or edited.
    void WriteToField();
    // The dataset inserts or edits.
    bool HasPendingChange() const;
    // A stored memo longer than this (characters of its RTF) is not laid out as rich text:
    // it shows the beginning of its text, read-only, with a notice, so that no memo holds
    // the window for long or swells the program.
    static constexpr int kRichTextLimit = kMemoRichTextLimit;
    static constexpr int kPlainShownLimit = kMemoShownLimit;
    // The current memo is too large and shown only in part.
    bool IsOversized() const { return oversized_; }

    // Asked before typing starts a change of a browsing row; false keeps the row unchanged
    // (the typed text stays in the edit only).
    std::function<bool()> BeforeEditStart;

Q_SIGNALS:
    void Exited(); // the edit lost the focus

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void OnContentsChanged();

    QPointer<SqlDataSet> dataSet_;
    QString field_;
    bool loading_ = false;
    bool oversized_ = false;
    QString noticedKey_; // the memo whose notice this step has told (its key and size)
    bool readOnlyBefore_ = false;
};

// A label that acts as a button.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

class RichTextToolbar : public QWidget
{
    Q_OBJECT
public:
    explicit RichTextToolbar(QWidget *parent = nullptr);

    void Attach(QTextEdit *edit);
    QTextEdit *Edit() const { return edit_; }

    ClickLabel *labFont = nullptr;
    ClickLabel *labBold = nullptr;
    ClickLabel *labItalic = nullptr;
    ClickLabel *labUnderline = nullptr;
    QToolButton *sbColor = nullptr;
    QToolButton *sbBullets = nullptr;
    QToolButton *sbUndo = nullptr;
    QToolButton *sbCut = nullptr;
    QToolButton *sbCopy = nullptr;
    QToolButton *sbPaste = nullptr;
    QToolButton *SpeedButton1 = nullptr; // the stamp menu
    QToolButton *sbSavemm = nullptr;

    // The style labels show the selection's state: red when on.
    static bool IsOn(const QLabel *label);

    // The dialogs; tests replace them. Each returns false when cancelled.
    std::function<bool(QFont &font)> chooseFont;
    std::function<bool(QColor &colour)> chooseColour;

    // Toolbar state from the selection (rdbMemoSelectionChange).
    void rdbMemoSelectionChange();
    void labBoldClick();
    void labItalicClick();
    void labUnderlineClick();
    void labFontClick();
    void sbColorClick();
    void sbBulletsClick();
    void sbUndoClick();
    void sbCutClick();
    void sbCopyClick();
    void sbPasteClick();

private:
    void FlipStyle(QLabel *label, const std::function<void(QTextCharFormat &, bool)> &apply);

    QPointer<QTextEdit> edit_;
    bool guard_ = false; // on while the toolbar follows the selection
};

// The three stamps of the memo menus: " yyyy-mm-dd ", " HH:mm:ss ", " yyyy-mm-dd HH:mm:ss ".
QString StampDate();
QString StampTime();
QString StampDateTime();
// Adds the menu items "현재 위치에 날짜 삽입", "현재 위치에 시각 삽입" and "현재 위치에 날짜+시각 삽입",
// each handing its stamp to insert.
class QMenu;
void AddStampItems(QMenu *menu, QObject *context, const std::function<void(const QString &)> &insert);

