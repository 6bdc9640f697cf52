/*
 * Keeps one table of page factories and a single editor opener for the whole process; registration
 * fills them, later lookups read them.
 */
#include "core/ui/Uneditorpage.h"

#include <QHash>

TEditorPage::~TEditorPage() = default;

namespace {
QHash<QString, EditorPageFactory> &PageFactories()
{
    // Built on first use, so even a registration from another file's static initializer finds it
    // ready.
    static QHash<QString, EditorPageFactory> factories;
    return factories;
}

ContactEditorOpener &EditorOpener()
{
    static ContactEditorOpener opener;
    return opener;
}
} // namespace

void RegisterEditorPage(const QString &pageName, EditorPageFactory factory)
{
    // A repeated name replaces the earlier factory.
    PageFactories().insert(pageName, std::move(factory));
}

EditorPageFactory FindEditorPage(const QString &pageName)
{
    // An unknown name gives an empty function, to be tested before calling.
    return PageFactories().value(pageName);
}

void RegisterContactEditorOpener(ContactEditorOpener open)
{
    EditorOpener() = std::move(open);
}

bool ContactEditorAvailable()
{
    return bool(EditorOpener());
}

bool OpenContactEditor(QWidget *owner, const QString &oid, const QString &pageName)
{
    auto &open = EditorOpener();
    // Calling an empty std::function would throw.
    return open ? open(owner, oid, pageName) : false;
}
