/*
 * Collects helpers for paths, fixed-width texts, stored passwords, program starts, host names,
 * list files, drives and message results. The path helpers all end in GetExeRelativePath, which
 * decides between an absolute path and the program folder. Text limits count CP949 bytes, so texts
 * are converted before cutting. Apart from the cached drive answer, the functions keep no state
 * between calls.
 */
#include "core/Unpathfunction.h"

#include "core/Uncodec.h"
#include "core/platform/Process.h"
#include "core/platform/ProgramFolder.h"
#include "core/platform/RemovableDrive.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QSaveFile>

QString GetExeRelativePath(const QString &path)
{
    // An absolute path is still resolved, with the root as its base, so that stored Windows
    // spellings work there too.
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
    // "Data" and "a.txt" give "Data/a.txt"; "Data\" keeps its own separator and gets no second
    // one.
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
        // Everything up to the last separator or colon is dropped: in "C:\docs\a.txt" the cut is
        // at 7, leaving "a.txt". With none of them the cut is -1 and the whole name stays.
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
    // A colon is no separator here, unlike in GetExeSubPath: "C:a.txt" comes back whole.
    const qsizetype cut = std::max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
    return CutToBytes(path.mid(cut + 1), 79);
}

void SetCurrentDirToExe()
{
    QDir::setCurrent(platform::ProgramFolder());
}

namespace {
QByteArray TrimControls(const QByteArray &s)
{
    qsizetype b = 0, e = s.size();
    // The unsigned cast matters: as negative chars, the bytes from 0x80 up would pass for blanks.
    // Trimming bytes cannot split a character, since both bytes of a CP949 pair lie above the
    // blank.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.mid(b, e - b);
}
} // namespace

QString CutTextBytes(const QString &text, int n)
{
    // Cutting comes before trimming, so leading blanks use up the limit: "  abcdef" with n = 4
    // gives "ab".
    return FromCp949(TrimControls(CutCp949Bytes(ToCp949(text), n)));
}

QString CopyTrimmed(const QString &text, int fieldSize)
{
    return CutTextBytes(text, fieldSize - 1);
}

namespace {
// Any key from 0x80 up turns every ASCII byte into a byte that is neither a letter nor a
// digit, which is how the loader tells a scrambled value from a plain one.
constexpr unsigned char kScrambleKey = 0x9C;

// Applying it twice restores the input, so both directions share it. n must not exceed the size of
// in.
QByteArray XorBytes(const QByteArray &in, qsizetype n)
{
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
    // Double-byte text can scramble into ASCII: a first byte 0xDD becomes 'A', which
    // DecodeStoredPassword would take for plain text. A leading '~' would be read as the
    // hexadecimal mark.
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
    // n counts password bytes, after any hexadecimal decoding. The one-argument overload passes
    // the longer stored size, which is cut down here.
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

qint64 RunProgram(const QString &file, const QStringList &arguments, bool wait)
{
    const QString program = platform::FindProgram(platform::ProgramFolder(), file);
    // The executable's own folder is tried only when the program folder has no match.
    if (program.isEmpty()) {
        const QString alongside = platform::FindProgram(platform::ExecutableFolder(), file);
        if (alongside.isEmpty())
            return 0;
        return platform::StartProgram(alongside, arguments, wait);
    }
    return platform::StartProgram(program, arguments, wait);
}

QString ResolveHostAddress(const QString &name)
{
    if (name.isEmpty() || Cp949Length(name) >= 40)
        return name;
    const QChar first = name.front();
    const bool asciiLetter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (!asciiLetter)
        return name;
    // Blocks the calling thread until the lookup ends. IPv6 results are passed over below.
    const QHostInfo info = QHostInfo::fromName(name);
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return name;
}

void LoadComboItems(QComboBox *combo, const QString &fileName)
{
    QFile file(GetExeRelativePath(fileName));
    // When the file cannot be opened, the combo box keeps its present items.
    if (!file.open(QIODevice::ReadOnly))
        return;
    QStringList items;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        items << FromCp949(line);
    }
    // A final line break leaves one empty piece: "A\r\nB\r\n" splits into A, B and an empty text.
    // Just that one is dropped; blank lines in between stay as items.
    if (!items.isEmpty() && items.back().isEmpty())
        items.removeLast();
    combo->clear();
    combo->addItems(items);
}

void SaveComboItems(const QComboBox *combo, const QString &fileName)
{
    const QString path = GetExeRelativePath(fileName);
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (int i = 0; i < combo->count(); ++i)
        file.write(ToCp949(combo->itemText(i)) + "\r\n");
}

int GetDriveBusType(const QString &path)
{
    return platform::GetDriveBusType(path);
}

namespace {
enum class Tri { Unknown, No, Yes };
Tri g_removable = Tri::Unknown;
} // namespace

void ResetRemovableBusCache()
{
    g_removable = Tri::Unknown;
}

bool IsProgramOnRemovableBus()
{
    // The drive is asked once; later calls reuse the answer until ResetRemovableBusCache sets it
    // back to Unknown.
    if (g_removable != Tri::Unknown)
        return g_removable == Tri::Yes;
    const int bus = GetDriveBusType(platform::ExecutableFolder());
    g_removable = (bus == platform::BusUsb || bus == platform::BusIeee1394) ? Tri::Yes : Tri::No;
    return g_removable == Tri::Yes;
}

QString GetMessageResultText(const QString &code)
{
    struct Entry { int code; const char *text; };
    static const Entry kTexts[] = {
        {100, "MMSC 전달 성공"},
        {200, "메시지 형식 오류"},
        {201, "착신가입자 없슴(미등록)"},
        {202, "Content-length 오류"},
        {203, "MIME 형식 오류 ( 컨텐츠 개체,사이즈, 타입 등의 오류)"},
        {206, "멀티미디어 BODY에러"},
        {207, "지원하지 않는 미디어"},
        {300, "MMS를 미 지원 단말"},
        {301, "메시지 FULL"},
        {302, "단말기 전원 꺼짐, 음영지역, 이통사 TIME OUT"},
        {304, "핸드폰 꺼짐"},
        {305, "음영지역"},
        {306, "기타 에러"},
        {400, "시스템 장애"},
        {501, "잔액부족(선불제일 경우)"},
        {502, "10초당 메시지 전송량 초과(재전송필요)"},
        {503, "스펨처리"},
        {504, "일일 최대 전송량 초과"},
        {505, "월별 최대 전송량 초과"},
        {506, "발송유효시간 에러"},
        {507, "중복전송에러"},
        {800, "파일 확장자 오류(MMS)"},
        {801, "파일 사이즈 오류"},
        {802, "동보개수 오류"},
        {803, "Block 테이블에 등록된 전화번호"},
        {804, "캐릭터셋 오류"},
        {900, "Request_time 오류"},
        {901, "결과대기 시간초과"},
    };
    // Leading digits only, as the C library's atoi reads them; no digits read as 0.
    int value = 0;
    for (QChar c : code.trimmed()) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c.unicode() - '0');
        // Stops a long digit string before value can overflow; such a number is beyond every table
        // entry and gives an empty text.
        if (value > 100000)
            break;
    }
    for (const Entry &e : kTexts) {
        if (e.code == value)
            return QString::fromUtf8(e.text);
    }
    return {};
}
