/*
 * Loads and saves the database location, the shared folders and the login through one ini file
 * found relative to the program. Loading fills missing keys with defaults built from the program
 * folder or from values read just before. Saving writes back the filled-in record, so after one
 * load and save a default stands in the file as a fixed setting.
 */
#include "core/settings/Undbpath.h"

#include "core/text/Uncodec.h"
#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"
#include "core/platform/ProgramFolder.h"

namespace {
const QString kSection = QStringLiteral("DATABASE_PATH");

// Stored texts longer than their field are cut on a whole character, as every copy into a
// fixed field of the system is.
QString Field(const TIniFile &ini, const char *key, const QString &def, int width)
{
    // ReadField keeps at most width - 1 bytes, so a width of 32 leaves 31. The default applies
    // only when the key is missing; a key with nothing after '=' gives empty text.
    return ini.ReadField(kSection, QLatin1String(key), def, width);
}
} // namespace

QString TarnwickIniPath()
{
    return GetExeRelativePath(QStringLiteral(".\\system\\Tarnwick.ini"));
}

void LoadDatabasePath(DatabasePathSettings &s)
{
    const TIniFile ini(TarnwickIniPath());
    // The folder names below are appended without a separator, so this text must already end in
    // one.
    const QString folder = platform::ProgramFolder();
    s.clientserver_mode = ini.ReadInteger(kSection, QStringLiteral("clientserver_mode"), 0);
    s.database_name = Field(ini, "database_name", QStringLiteral("tarnwickdb.fdb"), 32);
    s.database_server_ip = Field(ini, "database_server_ip", QString(), 52);
    s.database_server_domain = Field(ini, "database_server_domain", QString(), 42);
    // The address may hold 51 bytes, the domain only 41, so the copy is cut to the limit that
    // Field sets for a width of 42.
    if (s.database_server_domain.isEmpty() && !s.database_server_ip.isEmpty())
        s.database_server_domain = CutToBytes(s.database_server_ip, 41);
    s.database_address_path = Field(ini, "database_address_path", folder + "Database", 255);
    // Must follow the read of database_address_path, whose value it takes when it has no key of
    // its own.
    s.databasecs_address_path = Field(ini, "databasecs_address_path", s.database_address_path, 255);
    s.databasecs_subid = Field(ini, "databasecs_subid", QString(), 30);
    s.database_zip_path = Field(ini, "database_zip_path", folder + "Database", 255);
    s.photo_path = Field(ini, "photo_path", folder + "Photo", 255);
    s.doc_path = Field(ini, "doc_path", folder + "Doc", 255);
    s.voice_path = Field(ini, "voice_path", folder + "Data_Voice", 255);
    // A domain of fewer than four characters is taken for a leftover and replaced by the
    // address, even an empty one.
    if (s.database_server_domain.size() < 4)
        s.database_server_domain = CutToBytes(s.database_server_ip, 41);
}

DatabaseLogin LoadDatabaseLogin()
{
    const TIniFile ini(TarnwickIniPath());
    // Read without a width limit. ReadString strips outer blanks, then one matching pair of
    // quotes, so a password with blanks at its ends must stand in quotes.
    return {ini.ReadString(kSection, QStringLiteral("database_user"), QStringLiteral("sysdba")),
            ini.ReadString(kSection, QStringLiteral("database_password"),
                           QStringLiteral("quentobar"))};
}

// Texts go out uncut; the field widths apply at the next load. The login keys are not written
// here.
void SaveDatabasePath(DatabasePathSettings s)
{
    TIniFile ini(TarnwickIniPath());
    ini.BeginUpdate(); // one write of the file for the whole record
    ini.WriteInteger(kSection, QStringLiteral("clientserver_mode"), s.clientserver_mode);
    ini.WriteString(kSection, QStringLiteral("database_name"), s.database_name);
    ini.WriteString(kSection, QStringLiteral("database_server_ip"), s.database_server_ip);
    ini.WriteString(kSection, QStringLiteral("database_server_domain"), s.database_server_domain);
    ini.WriteString(kSection, QStringLiteral("database_address_path"), s.database_address_path);
    ini.WriteString(kSection, QStringLiteral("databasecs_address_path"), s.databasecs_address_path);
    ini.WriteString(kSection, QStringLiteral("databasecs_subid"), s.databasecs_subid);
    ini.WriteString(kSection, QStringLiteral("database_zip_path"), s.database_zip_path);
    ini.WriteString(kSection, QStringLiteral("doc_path"), s.doc_path);
    ini.WriteString(kSection, QStringLiteral("photo_path"), s.photo_path);
    ini.WriteString(kSection, QStringLiteral("voice_path"), s.voice_path);
    // The queued values reach the disk here: the file is read afresh and these keys are replaced
    // or added among its other lines.
    ini.EndUpdate();
}
