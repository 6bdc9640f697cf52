/*
 * Shows an RTF memo field of a dataset in a text edit, writes it back as RTF, and drives the
 * formatting bar. Reload fills the document with loading_ set, so the change signal it causes is
 * not taken for typing. A change made while the dataset browses passes BeforeEditStart and starts
 * Edit or Append, and WriteToField later puts the document into the field. The bar merges
 * character formats into the attached edit's selection, and the edit's cursor and format signals
 * bring the labels back in line. The stamp functions give menus their date and time text.
 */
#include "office/richtext/Unrichedit.h"

#include "core/data/Undataset.h"
#include "core/text/Unrtf.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "core/text/Untext.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTimer>
#include <QToolButton>

// ---------------------------------------------------------------------------------------

DbRichEdit::DbRichEdit(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // contentsChanged fires for changes made by the program as well as for typing;
    // OnContentsChanged tells them apart by loading_ and the dataset's state.
    connect(document(), &QTextDocument::contentsChanged, this, &DbRichEdit::OnContentsChanged);
}

// Remembers the dataset and field and shows the current row once. Nothing here follows later row
// changes, so the owner calls Reload after it opens, cancels or puts back the dataset.
void DbRichEdit::Bind(SqlDataSet *dataSet, const QString &field)
{
    dataSet_ = dataSet;
    field_ = field;
    Reload();
}

void DbRichEdit::Reload()
{
    // Filling the document below emits contentsChanged. Without the flag a mere display of a row
    // would put the dataset into Edit or Append.
    loading_ = true;
    // dataSet_ is a QPointer, so a dataset that has been destroyed reads as null here and the edit
    // shows an empty memo.
    const bool hasRow = dataSet_ && dataSet_->IsActive() && !dataSet_->IsEmpty() && dataSet_->RecNo() >= 0;
    const QString stored = hasRow ? dataSet_->AsString(field_) : QString();
    QTextDocument *doc = document();
    // The stored size, where the select gives it (<field>_SIZE: the reader may have read only
    // the beginning of a large memo), else the text's own.
    const QString sizeField = field_ + QStringLiteral("_SIZE");
    // Without a row stored is empty, the size is 0 and the memo counts as not oversized.
    const qint64 storedSize = hasRow && dataSet_->HasField(sizeField) ? dataSet_->Value(sizeField).toLongLong()
                                                                       : qint64(stored.size());
    const bool oversized = storedSize > kRichTextLimit;
    // The read-only state is noted only on the step from a normal memo to an oversized one. With
    // two oversized memos in a row, the second would otherwise note the true that the first one
    // set, and the edit would stay locked afterwards.
    if (oversized && !oversized_)
        readOnlyBefore_ = isReadOnly();
    else if (!oversized && oversized_)
        setReadOnly(readOnlyBefore_);
    oversized_ = oversized;
    if (oversized) {
        // Only the beginning, as plain text; the row stays as it is stored (nothing shown
        // here could be saved back without losing the rest).
        QString shown = RtfToPlainText(stored.left(kPlainShownLimit));
        doc->setPlainText(shown);
        setReadOnly(true);
    } else {
        // The document's own font is the edit's; RTF sizes and families come per run.
        RtfToDocument(stored, *doc);
    }
    // Undo must not reach back past the load into the text of the row shown before.
    doc->clearUndoRedoStacks();
    moveCursor(QTextCursor::Start);
    loading_ = false;
    // The notice is told once per step of the user: a step that reads the very memo again
    // (a refresh reads the month, then the day) says nothing new. The next step tells again.
    QString noticeKey;
    // The key joins the row's OID and the size: OID "A1" with size 70000 gives "A1:70000", and a
    // select without OID gives ":70000". A memo of normal size leaves the key empty, so the next
    // oversized one is told.
    if (oversized) {
        const QString oidField = QStringLiteral("OID");
        noticeKey = (dataSet_->HasField(oidField) ? dataSet_->AsString(oidField) : QString()) + QLatin1Char(':')
            + QString::number(storedSize);
    }
    // Compared before noticedKey_ is overwritten, and noticedKey_ is set before the box opens, so
    // a Reload run from the box's own loop finds the key and stays quiet.
    const bool told = oversized && noticeKey == noticedKey_;
    noticedKey_ = noticeKey;
    if (oversized && !told) {
        ShowMessage(LargeMemoNotice(storedSize) + U("\n이 메모는 여기서 고칠 수 없습니다."), this);
        // Forgotten once the step is over (posted after the box, whose own loop would run it).
        QTimer::singleShot(0, this, [this] { noticedKey_.clear(); });
    }
}

// False for an unbound edit or a destroyed dataset, so callers need no null test of their own.
bool DbRichEdit::HasPendingChange() const
{
    if (!dataSet_)
        return false;
    const auto s = dataSet_->GetState();
    return s == SqlDataSet::State::Edit || s == SqlDataSet::State::Insert;
}

// Does nothing while the dataset browses, so a hook before posting can call it without asking
// first. Otherwise the field is replaced by the whole document, not by the changed part.
void DbRichEdit::WriteToField()
{
    // A memo shown only in part is never written back: the rest would be lost.
    if (HasPendingChange() && !oversized_)
        dataSet_->SetValue(field_, DocumentToRtf(*document()));
}

// Runs after the change, so the typed text is already in the document when the row goes into Edit
// or Insert. From then on the state is no longer Browse, and further typing returns at the first
// test.
void DbRichEdit::OnContentsChanged()
{
    if (loading_ || oversized_ || !dataSet_ || isReadOnly() || dataSet_->GetState() != SqlDataSet::State::Browse)
        return;
    // An unset hook counts as consent.
    if (BeforeEditStart && !BeforeEditStart())
        return;
    // A change of an empty memo starts its row.
    if (dataSet_->IsEmpty())
        dataSet_->Append();
    else
        dataSet_->Edit();
}

void DbRichEdit::focusOutEvent(QFocusEvent *event)
{
    // The base class handles the event first, since a slot of Exited may save the row or open a
    // box.
    QTextEdit::focusOutEvent(event);
    // Leaving is the user moving on to another control. A context menu, a question box or
    // another window taking the focus for a moment is not: a save must not run behind a
    // question about saving.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
        Q_EMIT Exited();
}

// Reports the click on the press of the left button, not on its release as a tool button does.
// Other buttons only reach the base class.
void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
    QLabel::mousePressEvent(event);
}

// ---------------------------------------------------------------------------------------

namespace {
// WindowText is the role IsOn reads back, so for the style labels this colour is the stored on/off
// state and not mere decoration.
void SetLabelColour(QLabel *label, const QColor &colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QToolButton *MakeButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}
} // namespace

// Builds the bar and wires its buttons to the handlers below, except SpeedButton1 and sbSavemm,
// which the owner has to connect. The handlers do nothing to a text until Attach names an edit.
RichTextToolbar::RichTextToolbar(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    auto label = [this](const char *name, const QString &text, const QString &hint) {
        auto *l = new ClickLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setToolTip(hint);
        l->setCursor(Qt::PointingHandCursor);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        // Black reads as off in IsOn, so a fresh bar has no style switched on.
        SetLabelColour(l, Qt::black);
        return l;
    };
    labFont = label("labFont", QStringLiteral("[Font]"), QString());
    SetLabelColour(labFont, Qt::blue);
    labItalic = label("labItalic", QStringLiteral("/"), U("기울임"));
    sbUndo = MakeButton(this, "sbUndo", QStringLiteral("↶"), U("되돌리기"));
    sbCut = MakeButton(this, "sbCut", QStringLiteral("✂"), U("자르기"));
    sbCopy = MakeButton(this, "sbCopy", U("복사"), U("복사"));
    sbPaste = MakeButton(this, "sbPaste", U("붙이기"), U("붙이기"));
    labUnderline = label("labUnderline", QStringLiteral("U"), U("밑줄"));
    sbColor = MakeButton(this, "sbColor", QStringLiteral("A"), U("글자색"));
    labBold = label("labBold", QStringLiteral("B"), U("진하게"));
    sbBullets = MakeButton(this, "sbBullets", QStringLiteral("•"), U("들여쓰기"));
    // Qt flips a checkable button before it emits clicked, so sbBulletsClick reads the wanted
    // state and not the old one.
    sbBullets->setCheckable(true);
    SpeedButton1 = MakeButton(this, "SpeedButton1", U("시각"), U("날짜 및 시간 추가"));
    sbSavemm = MakeButton(this, "sbSavemm", U("저장"), U("메모 저장"));
    for (QWidget *w : std::initializer_list<QWidget *>{labFont, labItalic, sbUndo, sbCut, sbCopy, sbPaste, labUnderline,
                                                       sbColor, labBold, sbBullets, SpeedButton1, sbSavemm})
        row->addWidget(w);
    row->addStretch(1);

    // The argument is both the starting value and the result; it stays unchanged when the dialog
    // is cancelled.
    chooseFont = [this](QFont &font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, window());
        if (ok)
            font = chosen;
        return ok;
    };
    chooseColour = [this](QColor &colour) {
        // getColor returns an invalid colour on cancel; passing it on would lose the caller's
        // colour.
        const QColor chosen = QColorDialog::getColor(colour, window());
        if (!chosen.isValid())
            return false;
        colour = chosen;
        return true;
    };

    connect(labBold, &ClickLabel::clicked, this, &RichTextToolbar::labBoldClick);
    connect(labItalic, &ClickLabel::clicked, this, &RichTextToolbar::labItalicClick);
    connect(labUnderline, &ClickLabel::clicked, this, &RichTextToolbar::labUnderlineClick);
    connect(labFont, &ClickLabel::clicked, this, &RichTextToolbar::labFontClick);
    connect(sbColor, &QToolButton::clicked, this, &RichTextToolbar::sbColorClick);
    connect(sbBullets, &QToolButton::clicked, this, &RichTextToolbar::sbBulletsClick);
    connect(sbUndo, &QToolButton::clicked, this, &RichTextToolbar::sbUndoClick);
    connect(sbCut, &QToolButton::clicked, this, &RichTextToolbar::sbCutClick);
    connect(sbCopy, &QToolButton::clicked, this, &RichTextToolbar::sbCopyClick);
    connect(sbPaste, &QToolButton::clicked, this, &RichTextToolbar::sbPasteClick);
}

// Both signals are needed: a format click changes the character format without moving the cursor,
// and moving to another paragraph can change the list state while the character format stays the
// same. The direct call sets the labels for the present position.
void RichTextToolbar::Attach(QTextEdit *edit)
{
    edit_ = edit;
    connect(edit, &QTextEdit::cursorPositionChanged, this, &RichTextToolbar::rdbMemoSelectionChange);
    connect(edit, &QTextEdit::currentCharFormatChanged, this, &RichTextToolbar::rdbMemoSelectionChange);
    rdbMemoSelectionChange();
}

bool RichTextToolbar::IsOn(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

void RichTextToolbar::rdbMemoSelectionChange()
{
    if (!edit_)
        return;
    // While guard_ is on, FlipStyle and sbBulletsClick leave the edit alone, so showing a state
    // can't turn into a change of the text.
    guard_ = true;
    const QTextCharFormat f = edit_->currentCharFormat();
    // DemiBold is the threshold, so runs of weight 600 or 700 show as bold and one of 500 does
    // not.
    SetLabelColour(labBold, f.fontWeight() >= QFont::DemiBold ? Qt::red : Qt::black);
    SetLabelColour(labItalic, f.fontItalic() ? Qt::red : Qt::black);
    SetLabelColour(labUnderline, f.fontUnderline() ? Qt::red : Qt::black);
    sbBullets->setChecked(edit_->textCursor().currentList() != nullptr);
    guard_ = false;
}

// Turns the shown state round and merges a format that holds just the one property apply sets.
// Size, colour and the other styles of a mixed selection therefore stay as they are. A red label
// gives on = false, turns black and switches the style off.
void RichTextToolbar::FlipStyle(QLabel *label, const std::function<void(QTextCharFormat &, bool)> &apply)
{
    const bool on = !IsOn(label);
    SetLabelColour(label, on ? Qt::red : Qt::black);
    if (guard_ || !edit_)
        return;
    QTextCharFormat f;
    apply(f, on);
    edit_->mergeCurrentCharFormat(f);
    // The focus goes back to the edit so that the next typed character takes the new format.
    edit_->setFocus();
}

void RichTextToolbar::labBoldClick()
{
    FlipStyle(labBold, [](QTextCharFormat &f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
}

void RichTextToolbar::labItalicClick()
{
    FlipStyle(labItalic, [](QTextCharFormat &f, bool on) { f.setFontItalic(on); });
}

void RichTextToolbar::labUnderlineClick()
{
    FlipStyle(labUnderline, [](QTextCharFormat &f, bool on) { f.setFontUnderline(on); });
}

void RichTextToolbar::labFontClick()
{
    if (!edit_)
        return;
    QFont font = edit_->currentCharFormat().font();
    if (chooseFont(font)) {
        QTextCharFormat f;
        f.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
        // Family, size, weight, italic and underline are set one by one, because setFont above
        // copies only the properties the chosen font marks as specified.
        f.setFontFamilies({font.family()});
        // A font sized in pixels has a point size of -1, which must not get into the format.
        if (font.pointSizeF() > 0)
            f.setFontPointSize(font.pointSizeF());
        f.setFontWeight(font.weight());
        f.setFontItalic(font.italic());
        f.setFontUnderline(font.underline());
        edit_->mergeCurrentCharFormat(f);
    }
    edit_->setFocus();
}

void RichTextToolbar::sbColorClick()
{
    if (!edit_)
        return;
    // Text without a colour of its own gives the default brush, whose colour is black, so the
    // dialog opens on black.
    QColor colour = edit_->currentCharFormat().foreground().color();
    if (!chooseColour(colour))
        return;
    QTextCharFormat f;
    f.setForeground(colour);
    edit_->mergeCurrentCharFormat(f);
    edit_->setFocus();
}

// Brings the cursor's paragraph in line with the button's new state. A paragraph that already is
// in a list keeps that list when the button is checked.
void RichTextToolbar::sbBulletsClick()
{
    if (guard_ || !edit_)
        return;
    QTextCursor c = edit_->textCursor();
    if (sbBullets->isChecked()) {
        if (!c.currentList())
            c.createList(QTextListFormat::ListDisc);
    } else if (QTextList *list = c.currentList()) {
        list->remove(c.block());
        // Read after the removal, because QTextList::remove adds the list's indent to the
        // paragraph. Setting it to 0 brings the text back to the margin.
        QTextBlockFormat bf = c.blockFormat();
        bf.setIndent(0);
        c.setBlockFormat(bf);
    }
    edit_->setFocus();
}

// This handler and the cut, copy and paste ones pass the click to the edit. edit_ is a QPointer,
// so they do nothing before Attach or once the edit is gone.
void RichTextToolbar::sbUndoClick()
{
    if (edit_)
        edit_->undo();
}

void RichTextToolbar::sbCutClick()
{
    if (edit_)
        edit_->cut();
}

void RichTextToolbar::sbCopyClick()
{
    if (edit_)
        edit_->copy();
}

void RichTextToolbar::sbPasteClick()
{
    if (edit_)
        edit_->paste();
}

QString StampDate()
{
    return MemoDateStamp();
}

QString StampTime()
{
    // " yyyy-mm-dd HH:mm:ss " without its date.
    return MemoTimeStamp().mid(11);
}

QString StampDateTime()
{
    return MemoTimeStamp();
}

// Each item keeps its own copy of insert, so the caller may pass a temporary. The stamp is made at
// the click, not when the menu is built, and the connections end with context.
void AddStampItems(QMenu *menu, QObject *context, const std::function<void(const QString &)> &insert)
{
    QObject::connect(menu->addAction(U("현재 위치에 날짜 삽입")), &QAction::triggered, context, [insert] { insert(StampDate()); });
    QObject::connect(menu->addAction(U("현재 위치에 시각 삽입")), &QAction::triggered, context, [insert] { insert(StampTime()); });
    QObject::connect(menu->addAction(U("현재 위치에 날짜+시각 삽입")), &QAction::triggered, context,
                     [insert] { insert(StampDateTime()); });
}

