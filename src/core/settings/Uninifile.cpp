#include "core/settings/Uninifile.h"

#include "core/text/Uncodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>
#include <vector>

namespace {

struct Line
{
    qsizetype begin = 0; // offset of the first byte of the line
    qsizetype end = 0;   // offset just past the line's text (before CR/LF)
    qsizetype next = 0;  // offset of the following line
};

std::vector<Line> SplitLines(const QByteArray &data)
{
    std::vector<Line> lines;
    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype nl = data.indexOf('\n', pos);
        Line line;
        line.begin = pos;
        if (nl < 0) {
            line.end = data.size();
            line.next = data.size();
        } else {
            line.end = (nl > pos && data[nl - 1] == '\r') ? nl - 1 : nl;
            line.next = nl + 1;
        }
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

QByteArray Trimmed(const QByteArray &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// Names compare without regard to case for ASCII letters only; Korean bytes compare as
// they are, as the Windows profile functions do for double-byte code pages.
bool SameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<QByteArray> SectionName(const QByteArray &trimmedLine)
{
    if (!trimmedLine.startsWith('['))
        return std::nullopt;
    const qsizetype close = trimmedLine.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return Trimmed(trimmedLine.mid(1, close - 1));
}

struct Located
{
    bool sectionFound = false;
    qsizetype sectionHeader = -1; // index of the section's header line
    qsizetype lastContent = -1;   // index of the last non-blank line of the section
    qsizetype keyLine = -1;       // index of the key's line
    QByteArray value;             // the raw text after '='
};

Located Locate(const QByteArray &data, const std::vector<Line> &lines, const QByteArray &section,
               const QByteArray &key)
{
    Located found;
    bool inSection = false;
    const QByteArray wantedKey = Trimmed(key);
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const QByteArray text = data.mid(lines[i].begin, lines[i].end - lines[i].begin);
        const QByteArray trimmed = Trimmed(text);
        if (auto name = SectionName(trimmed)) {
            if (inSection)
                break; // a later section of the same name is never looked at
            if (SameName(*name, Trimmed(section))) {
                inSection = true;
                found.sectionFound = true;
                found.sectionHeader = i;
                found.lastContent = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!trimmed.isEmpty())
            found.lastContent = i;
        if (found.keyLine >= 0 || key.isNull())
            continue;
        const qsizetype eq = text.indexOf('=');
        if (eq < 0)
            continue;
        if (SameName(Trimmed(text.left(eq)), wantedKey)) {
            found.keyLine = i;
            found.value = text.mid(eq + 1);
        }
    }
    return found;
}

QByteArray ReadFile(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray StripValue(const QByteArray &raw)
{
    QByteArray v = Trimmed(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

QByteArray LineBreakOf(const QByteArray &data)
{
    const qsizetype nl = data.indexOf('\n');
    if (nl > 0 && data[nl - 1] != '\r')
        return "\n";
    return "\r\n";
}

} // namespace

TIniFile::TIniFile(QString fileName) : fileName_(std::move(fileName)) {}

QByteArray TIniFile::ReadBytes(const QString &section, const QString &key, const QByteArray &def) const
{
    const QByteArray data = ReadFile(fileName_);
    const auto lines = SplitLines(data);
    const Located found = Locate(data, lines, ToCp949(section), ToCp949(key));
    if (found.keyLine < 0)
        return def;
    return StripValue(found.value);
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const QByteArray data = ReadFile(fileName_);
    const auto lines = SplitLines(data);
    const Located found = Locate(data, lines, ToCp949(section), ToCp949(key));
    if (found.keyLine < 0)
        return def;
    return FromCp949(StripValue(found.value));
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    QString text = ReadString(section, key, QString());
    if (text.isEmpty())
        return def;
    bool ok = false;
    int value = 0;
    // Hexadecimal is accepted in both the "$FF" and the "0xFF" spelling.
    if (text.startsWith('$'))
        value = int(text.mid(1).toUInt(&ok, 16));
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && text.size() > 2)
        value = int(text.mid(2).toUInt(&ok, 16));
    else
        value = text.toInt(&ok, 10);
    return ok ? value : def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::WriteBytes(const QString &section, const QString &key, const QByteArray &value)
{
    const QByteArray data = ReadFile(fileName_);
    const auto lines = SplitLines(data);
    const QByteArray sectionBytes = ToCp949(section);
    const QByteArray keyBytes = ToCp949(key);
    const Located found = Locate(data, lines, sectionBytes, keyBytes);
    const QByteArray br = LineBreakOf(data);

    QByteArray out;
    if (found.keyLine >= 0) {
        // Keep the key's own spelling as it stands in the file, replace only the value.
        const Line &line = lines[size_t(found.keyLine)];
        const QByteArray text = data.mid(line.begin, line.end - line.begin);
        const QByteArray name = Trimmed(text.left(text.indexOf('=')));
        out = data.left(line.begin) + name + '=' + value + data.mid(line.end);
    } else if (found.sectionFound) {
        const Line &after = lines[size_t(found.lastContent)];
        QByteArray head = data.left(after.next);
        if (after.next == after.end) // the section's last line had no line break
            head += br;
        out = head + keyBytes + '=' + value + br + data.mid(after.next);
    } else {
        out = data;
        if (!out.isEmpty() && !out.endsWith('\n'))
            out += br;
        out += '[' + sectionBytes + ']' + br + keyBytes + '=' + value + br;
    }

    const QFileInfo info(fileName_);
    QDir().mkpath(info.absolutePath());
    // Whole-file replacement through a temporary file: a crash mid-write leaves the old file.
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(out);
    return file.commit();
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    return WriteBytes(section, key, ToCp949(value));
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteBytes(section, key, QByteArray::number(value));
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteBytes(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const QString &section) const
{
    const QByteArray data = ReadFile(fileName_);
    return Locate(data, SplitLines(data), ToCp949(section), QByteArray()).sectionFound;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    const QByteArray data = ReadFile(fileName_);
    return Locate(data, SplitLines(data), ToCp949(section), ToCp949(key)).keyLine >= 0;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    const QByteArray data = ReadFile(fileName_);
    const auto lines = SplitLines(data);
    const Located found = Locate(data, lines, ToCp949(section), QByteArray());
    QStringList keys;
    if (!found.sectionFound)
        return keys;
    for (qsizetype i = found.sectionHeader + 1; i <= found.lastContent; ++i) {
        const QByteArray text = data.mid(lines[size_t(i)].begin, lines[size_t(i)].end - lines[size_t(i)].begin);
        const qsizetype eq = text.indexOf('=');
        if (eq >= 0)
            keys << FromCp949(Trimmed(text.left(eq)));
    }
    return keys;
}
