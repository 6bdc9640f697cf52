#include "core/ui/Undbedit.h"

#include "core/text/Uncodec.h"
#include "core/data/Undataset.h"

DbLineEdit::DbLineEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) { OnTextChanged(text); });
}

void DbLineEdit::Bind(SqlDataSet *dataSet, const QString &field)
{
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    field_ = field;
    if (dataSet_) {
        connect(dataSet_, &SqlDataSet::DataReset, this, [this] { Reload(); });
        connect(dataSet_, &SqlDataSet::CurrentChanged, this, [this] { Reload(); });
        connect(dataSet_, &SqlDataSet::StateChanged, this, [this] { Reload(); });
        connect(dataSet_, &SqlDataSet::RowChanged, this, [this] { Reload(); });
    }
    Reload();
}

void DbLineEdit::SetMaxBytes(int bytes)
{
    maxBytes_ = std::max(0, bytes);
    // A character takes at least one byte, so the byte limit is also a character limit.
    setMaxLength(maxBytes_ > 0 ? maxBytes_ : 32767);
    if (maxBytes_ > 0 && Cp949Length(text()) > maxBytes_)
        setText(CutToBytes(text(), maxBytes_));
}

void DbLineEdit::Reload()
{
    // While this edit itself starts the change, the dataset's state signals must not put
    // the row's old text back over what was typed.
    if (starting_)
        return;
    loading_ = true;
    const bool hasRow = dataSet_ && dataSet_->IsActive() &&
                        (dataSet_->RecNo() >= 0 || dataSet_->GetState() == SqlDataSet::State::Insert);
    setText(hasRow ? dataSet_->AsString(field_) : QString());
    loading_ = false;
}

void DbLineEdit::OnTextChanged(const QString &text)
{
    if (loading_)
        return;
    if (upperCase_ && !isReadOnly()) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = cursorPosition();
            setText(upper); // comes back here with the capitals
            setCursorPosition(std::min(pos, int(upper.size())));
            return;
        }
    }
    if (maxBytes_ > 0 && Cp949Length(text) > maxBytes_) {
        const int pos = cursorPosition();
        const QString cut = CutToBytes(text, maxBytes_);
        setText(cut); // comes back here with the cut text
        setCursorPosition(std::min(pos, int(cut.size())));
        return;
    }
    if (!dataSet_ || !dataSet_->IsActive() || isReadOnly())
        return;
    if (dataSet_->GetState() == SqlDataSet::State::Browse) {
        if (BeforeEditStart && !BeforeEditStart()) {
            Reload();
            return;
        }
        if (!dataSet_ || dataSet_->GetState() != SqlDataSet::State::Browse) {
            Reload();
            return;
        }
        starting_ = true;
        const bool ok = dataSet_->IsEmpty() ? dataSet_->Append() : dataSet_->Edit();
        starting_ = false;
        if (!ok) {
            Reload();
            return;
        }
    }
    dataSet_->SetValue(field_, text);
}
