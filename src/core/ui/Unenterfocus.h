#pragma once
// Enter moves on: in the forms' input controls the Return key (and the keypad's Enter) takes
// the focus to the next control in the tab order, as Tab does, and goes no further: no
// default button takes it, a combo box does not add the typed text to its list. Forms keep
// their own handling of the few controls where Enter does something else (a search, a save)
// by leaving those controls out.
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>

inline bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Moves the focus from the form's focused control to the next one, as the form's own
// focusNextChild() does.
inline bool FocusNextControl(QWidget *form)
{
    struct Access : QWidget
    {
        static bool Next(QWidget *w) { return (w->*(&Access::focusNextPrevChild))(true); }
    };
    return form && Access::Next(form);
}

class TEnterMovesFocus : public QObject
{
public:
    // Runs before the focus moves, with the control Enter was pressed in: a number set in its
    // shape, a change noted.
    using BeforeMove = std::function<void(QWidget *control)>;

    explicit TEnterMovesFocus(QWidget *form, BeforeMove beforeMove = {})
        : QObject(form), form_(form), beforeMove_(std::move(beforeMove))
    {
    }

    // An editable combo box or a spin box has the keys itself while it has the focus and
    // hands them to its line edit: whichever of the two is given, both are watched.
    void Watch(QWidget *control)
    {
        control = ControlOf(control);
        if (!control)
            return;
        control->installEventFilter(this);
        if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(control)) {
            if (auto *line = spin->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly))
                line->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !IsEnterKey(static_cast<QKeyEvent *>(event)->key()) || !form_)
            return QObject::eventFilter(watched, event);
        if (beforeMove_)
            beforeMove_(ControlOf(watched));
        FocusNextControl(form_);
        return true;
    }

private:
    // The combo box or spin box of its line edit; the watched widget otherwise.
    static QWidget *ControlOf(QObject *watched)
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!qobject_cast<QLineEdit *>(w))
            return w;
        QWidget *outer = w->parentWidget();
        if (auto *combo = qobject_cast<QComboBox *>(outer); combo && combo->lineEdit() == w)
            return combo;
        if (qobject_cast<QAbstractSpinBox *>(outer))
            return outer;
        return w;
    }

    QPointer<QWidget> form_;
    BeforeMove beforeMove_;
};

// Enter in each of the controls moves the form's focus on; the filter belongs to the form.
inline TEnterMovesFocus *InstallEnterMovesFocus(QWidget *form, const QList<QWidget *> &controls,
                                                TEnterMovesFocus::BeforeMove beforeMove = {})
{
    auto *filter = new TEnterMovesFocus(form, std::move(beforeMove));
    for (QWidget *control : controls)
        filter->Watch(control);
    return filter;
}

inline TEnterMovesFocus *InstallEnterMovesFocus(QWidget *form, std::initializer_list<QWidget *> controls,
                                                TEnterMovesFocus::BeforeMove beforeMove = {})
{
    return InstallEnterMovesFocus(form, QList<QWidget *>(controls), std::move(beforeMove));
}
