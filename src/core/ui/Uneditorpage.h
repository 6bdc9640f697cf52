#pragma once
// The pages of the contact record editor that keep rows of their own (calls, cash entries,
// pictures). Each page is built by the subsystem that owns its table and registered by name
// at start; the editor asks for its pages by name and shows an empty, read-only page for a
// name nobody registered. A page's dataset is open only while the page is active.
//
// The contact editor itself lives in the contact book; windows of other subsystems (call
// log, schedule) open it through the opener registered here, so they need not link it.
#include <QString>
#include <QWidget>

#include <functional>

class SqlDataSet;
struct WorkDraft;

class TEditorPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~TEditorPage() override;

    // The editor's contact dataset; its current row is the contact shown. Set once, before
    // the first EnterPage; the page never moves its cursor.
    void AttachContact(SqlDataSet *contact) { contact_ = contact; }
    SqlDataSet *Contact() const { return contact_; }

    // The page becomes active: load the contact's rows.
    virtual void EnterPage() = 0;
    // The page is left (or the editor closes): close the page's dataset. A pending edit of
    // a page row is posted when the page says so, else dropped. False when its save was asked
    // for and the server did not take it: the page stays, with the edit, to be saved later.
    virtual bool LeavePage() = 0;
    // A row of the page typed into and not yet saved: the editor counts it with the contact's
    // own typed work, so that an end that cannot ask saves it too.
    virtual bool HasPendingEdit() const { return false; }
    // Saves it; false when it was not taken (what was typed stays).
    virtual bool SavePendingEdit() { return true; }
    virtual void DropPendingEdit() {}
    // The pending row as a local draft, for an end that cannot ask where the server does not
    // take it; false when the page keeps none.
    virtual bool DraftOfPendingEdit(WorkDraft & /*draft*/) const { return false; }
    // Each time the editor is shown: rights, the telephony buttons and the like.
    virtual void EditorShown() {}
    // Once, after the editor built its command bar `bar`: `panel` is the bar's empty, hidden
    // frame that a page may fill with controls of its own (the call page's dial and
    // recording buttons) and show.
    virtual void AttachCommandBar(QWidget * /*panel*/, QWidget * /*bar*/) {}

Q_SIGNALS:
    // A page action changed the contact row (the editor refreshes its title and state).
    void ContactTouched();

private:
    SqlDataSet *contact_ = nullptr;
};

// Builds a page for the editor; `owner` becomes its parent.
using EditorPageFactory = std::function<TEditorPage *(QWidget *owner)>;
// Page names are the editor's tab names: "tsCti", "tsCash", "tsPic".
void RegisterEditorPage(const QString &pageName, EditorPageFactory factory);
EditorPageFactory FindEditorPage(const QString &pageName);

// Opens the record editor modally on the contact `oid`, on page `pageName` (empty: the
// data page), and returns true when the contact row may have changed (the editor's
// RecordTouched). False without an editor registered or when no such contact exists.
using ContactEditorOpener = std::function<bool(QWidget *owner, const QString &oid, const QString &pageName)>;
void RegisterContactEditorOpener(ContactEditorOpener open);
bool OpenContactEditor(QWidget *owner, const QString &oid, const QString &pageName = {});
bool ContactEditorAvailable();
