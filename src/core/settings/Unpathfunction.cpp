/*
 * Turns stored path texts into host paths, scrambles and restores passwords, and reads and writes
 * lists kept one item a line. The joining functions assemble text and hand it to
 * GetExeRelativePath, which decides whether the program folder goes in front. ScrambleText and
 * DecodeStoredPassword work as a pair: the first byte of a stored value tells plain, scrambled and
 * hexadecimal forms apart.
 */
#include "core/settings/Unpathfunction.h"

#include "core/text/Uncodec.h"
#include "core/platform/Process.h"
#include "core/platform/ProgramFolder.h"
#include "core/platform/RemovableDrive.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

QString GetExeRelativePath(const QString &path)
{
    if (platform::IsAbsoluteStoredPath(path))
        return platform::ResolveStoredPath(QStringLiteral("/"), path);
    return platform::ResolveProgramPath(path);
}

QString JoinPath(const QString &folder, const QString &name)
{
    if (folder.isNull())
        return GetExeRelativePath(name);
    if (folder.isEmpty())
        return GetExeRelativePath(name);
    const bool endsWithSeparator = folder.endsWith('\\') || folder.endsWith('/');
    return GetExeRelativePath(endsWithSeparator ? folder + name : folder + '/' + name);
}

QString GetExeSubPath(const QString &sub, const QString &file)
{
    if (sub.isNull())
        return GetExeRelativePath(file);
    QString path = sub;
    if (!file.isEmpty()) {
        if (!path.endsWith('\\') && !path.endsWith('/'))
            path += '/';
        // A drive colon ends the folder part too, so "c:a.jpg" gives "a.jpg". With none of the
        // three present each search gives -1 and the whole text is taken.
        const qsizetype cut = std::max(file.lastIndexOf('\\'), std::max(file.lastIndexOf('/'), file.lastIndexOf(':')));
        path += file.mid(cut + 1);
    }
    return GetExeRelativePath(path);
}

QString BuildExeSubPath(const QString &sub, const QString &name)
{
    return GetExeRelativePath(sub + '/' + name);
}

QString GetFileNamePart(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
    return CutToBytes(path.mid(cut + 1), 79);
}

void SetCurrentDirToExe()
{
    QDir::setCurrent(platform::ProgramFolder());
}

namespace {
// Any key from 0x80 up turns every ASCII byte into a byte that is neither a letter nor a
// digit, which is how the loader tells a scrambled value from a plain one.
constexpr unsigned char kScrambleKey = 0x9C;

QByteArray XorBytes(const QByteArray &in, qsizetype n)
{
    // XOR with the same key undoes itself, so this serves both directions: 'A' (0x41) becomes 0xDD
    // and 0xDD becomes 'A' again. n must not exceed the size of in; both callers see to that.
    QByteArray out(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char(static_cast<unsigned char>(in[i]) ^ kScrambleKey);
    return out;
}

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool SurvivesIniLine(const QByteArray &scrambled)
{
    if (scrambled.isEmpty())
        return true;
    for (char c : scrambled) {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    const auto first = static_cast<unsigned char>(scrambled.front());
    const auto last = static_cast<unsigned char>(scrambled.back());
    // A double-byte character can scramble into one of these: 0xAD gives 0x31, the digit 1, and
    // DecodeStoredPassword would then take the value for plain text. A leading '~' would be read
    // as the hexadecimal mark.
    if (IsAsciiAlnum(first) || first == '~' || first <= ' ' || last <= ' ')
        return false;
    if (first == '"' || first == '\'' || last == '"' || last == '\'')
        return false;
    return true;
}
} // namespace

QByteArray ScrambleText(const QString &text)
{
    const QByteArray plain = CutCp949Bytes(ToCp949(text), 254);
    const QByteArray scrambled = XorBytes(plain, plain.size());
    if (SurvivesIniLine(scrambled))
        return scrambled;
    return '~' + scrambled.toHex().toUpper();
}

QString UnscrambleText(const QByteArray &stored, int n)
{
    QByteArray bytes = stored;
    if (bytes.startsWith('~'))
        bytes = QByteArray::fromHex(bytes.mid(1));
    // Applied after the hexadecimal form is decoded: a three-byte password stored as '~' and six
    // digits arrives with n = 7 and is brought down to 3.
    n = std::min<qsizetype>(std::min(n, 254), bytes.size());
    return FromCp949(XorBytes(bytes, n));
}

QString UnscrambleText(const QByteArray &stored)
{
    return UnscrambleText(stored, int(stored.size()));
}

QString DecodeStoredPassword(const QByteArray &stored)
{
    if (!stored.isEmpty() && IsAsciiAlnum(static_cast<unsigned char>(stored.front())))
        return FromCp949(stored);
    return UnscrambleText(stored);
}

std::optional<QStringList> LoadComboItemList(const QString &fileName)
{
    QFile file(GetExeRelativePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList items;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        items << FromCp949(line);
    }
    // The line end after the last item leaves one empty piece, and only that one is dropped: an
    // empty last item survives, and an empty file gives an empty list, not nullopt.
    if (!items.isEmpty() && items.back().isEmpty())
        items.removeLast();
    return items;
}

void SaveComboItemList(const QStringList &items, const QString &fileName)
{
    const QString path = GetExeRelativePath(fileName);
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QString &item : items)
        file.write(ToCp949(item) + "\r\n");
}
