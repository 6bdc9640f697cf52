#pragma once
// Qt's own texts (OK/Cancel, Yes/No, the file and print dialogs, the print preview) in
// Korean, from the translations the system installed beside Qt (Debian's
// qt6-translations-l10n). Both programs install them before their first window.
class QCoreApplication;

namespace platform {

// False when no Korean translation of Qt is installed: Qt's texts stay in English.
bool InstallQtKoreanTranslations(QCoreApplication &app);

} // namespace platform
