#pragma once
// Settings files in the Windows private-profile format, read and written the way the
// original programs' INI class did, so that files stay interchangeable with them:
// - section and key names match without regard to case; the first match wins;
// - a value read loses surrounding blanks and one enclosing pair of ' or " quotes;
// - a present key with an empty value reads as empty, a missing one as the default;
// - a write replaces the value where the key stands, or adds the key after the last line
//   of its section, or adds the section at the end of the file, or creates the file;
//   every other byte of the file stays as it was;
// - nothing is cached: every call reads (and a write rewrites) the file;
// - texts are CP949 bytes on disk.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TIniFile
{
public:
    explicit TIniFile(QString fileName);

    const QString &FileName() const { return fileName_; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    // The stored bytes as they are (after the blank and quote stripping), for values that
    // are not CP949 text, such as scrambled passwords.
    QByteArray ReadBytes(const QString &section, const QString &key, const QByteArray &def) const;

    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteBool(const QString &section, const QString &key, bool value);
    bool WriteBytes(const QString &section, const QString &key, const QByteArray &value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSection(const QString &section) const; // key names in file order

private:
    QString fileName_;
};
