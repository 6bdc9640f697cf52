#pragma once
// The data-aware line edit of the small list editors: it shows one field of the dataset's
// current row, and a change of its text (typed, or put there by a program) starts an edit of
// that row, an insert when the dataset has no rows, and writes the text into the row. The
// text never grows beyond the field's length in CP949 bytes, cut on a whole character.
#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <functional>

class SqlDataSet;

class DbLineEdit : public QLineEdit
{
public:
    explicit DbLineEdit(QWidget *parent = nullptr);

    void Bind(SqlDataSet *dataSet, const QString &field);
    // 0: no limit.
    void SetMaxBytes(int bytes);
    int MaxBytes() const { return maxBytes_; }
    // Letters become capitals as they are typed or pasted (codes kept in capitals).
    void SetUpperCase(bool upper) { upperCase_ = upper; }
    // Shows the field of the current row (empty without one).
    void Reload();

    // Asked before a change of the text puts a browsing dataset into edit or insert; false
    // leaves the dataset as it is and the edit shows the row again.
    std::function<bool()> BeforeEditStart;

private:
    void OnTextChanged(const QString &text);

    QPointer<SqlDataSet> dataSet_;
    QString field_;
    int maxBytes_ = 0;
    bool upperCase_ = false;
    bool loading_ = false;
    bool starting_ = false;
};
