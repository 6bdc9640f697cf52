/*
 * Loads Qt's Korean catalogues one by one from Qt's translations folder and installs those that
 * load.
 */
#include "core/platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

bool InstallQtKoreanTranslations(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    bool any = false;
    // qtbase holds the widgets' and dialogs' texts; the module files add their own.
    for (const char *name : {"qtbase", "qtmultimedia", "qtserialport", "qtwebengine"}) {
        // The application owns the translator: installing does not take ownership, and the object
        // must live as long as its texts are used.
        auto *translator = new QTranslator(&app);
        if (translator->load(korean, QString::fromLatin1(name), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            // One loaded catalogue is enough for true; missing ones are skipped.
            any = true;
        } else {
            delete translator;
        }
    }
    return any;
}

} // namespace platform
