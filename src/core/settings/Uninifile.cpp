#include "core/settings/Uninifile.h"

#include "core/text/Uncodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

TIniFile::IoCounts g_counts;
std::function<void(const QString &)> g_reporter;

// The files whose problem the user has been shown in a box this run.
QSet<QString> &ToldFiles()
{
    static QSet<QString> told;
    return told;
}

// Each refused file is told once: a start reads the same file several times.
void Report(const QString &fileName, const QString &text)
{
    static QSet<QString> reported;
    if (reported.contains(fileName))
        return;
    reported.insert(fileName);
    if (g_reporter) {
        ToldFiles().insert(fileName);
        g_reporter(text);
    } else {
        qWarning("%s", qUtf8Printable(text));
    }
}

// The closing words of a refusal: the user learns at once that nothing goes into the file.
QString NotWrittenNote()
{
    return QString::fromUtf8("이번 실행에서 바꾼 설정은 이 파일에 저장하지 않습니다.");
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

// The lines of the file, each with its own line break (the last one may have none), so
// that joining them gives back the file byte for byte.
std::vector<QByteArray> SplitLines(const QByteArray &data)
{
    std::vector<QByteArray> lines;
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype nl = data.indexOf('\n', pos);
        const qsizetype next = nl < 0 ? data.size() : nl + 1;
        lines.push_back(data.mid(pos, next - pos));
        pos = next;
    }
    return lines;
}

QByteArray JoinLines(const std::vector<QByteArray> &lines)
{
    qsizetype size = 0;
    for (const QByteArray &line : lines)
        size += line.size();
    QByteArray out;
    out.reserve(size);
    for (const QByteArray &line : lines)
        out += line;
    return out;
}

// Length of the line's text without its line break (LF, or CR LF).
qsizetype TextLength(const QByteArray &line)
{
    qsizetype n = line.size();
    if (n > 0 && line[n - 1] == '\n') {
        --n;
        if (n > 0 && line[n - 1] == '\r')
            --n;
    }
    return n;
}

QByteArray TextOf(const QByteArray &line)
{
    return line.left(TextLength(line));
}

bool EndsWithBreak(const QByteArray &line)
{
    return line.endsWith('\n');
}

QByteArray LineBreakOf(const QByteArray &data)
{
    const qsizetype nl = data.indexOf('\n');
    if (nl > 0 && data[nl - 1] != '\r')
        return "\n";
    return "\r\n";
}

// Each run of CR and LF becomes one blank: a stored text is one line, whatever it holds.
QByteArray OneLine(const QByteArray &text)
{
    if (!text.contains('\r') && !text.contains('\n'))
        return text;
    QByteArray out;
    out.reserve(text.size());
    bool inBreak = false;
    for (char c : text) {
        const bool isBreak = c == '\r' || c == '\n';
        if (isBreak && !inBreak)
            out += ' ';
        else if (!isBreak)
            out += c;
        inBreak = isBreak;
    }
    return out;
}

struct Located
{
    bool sectionFound = false;
    qsizetype sectionHeader = -1; // index of the section's header line
    qsizetype lastContent = -1;   // index of the last non-blank line of the section
    qsizetype keyLine = -1;       // index of the key's line
    QByteArray value;             // the raw text after '='
};

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

bool HasUtf8Bom(const QByteArray &data)
{
    return data.startsWith(kUtf8Bom);
}

Located Locate(const std::vector<QByteArray> &lines, const QByteArray &section, const QByteArray &key)
{
    Located found;
    bool inSection = false;
    const QByteArray wantedSection = Trimmed(section);
    const QByteArray wantedKey = Trimmed(key);
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        QByteArray text = TextOf(lines[size_t(i)]);
        // An editor that saves UTF-8 puts a byte-order mark before the first section header;
        // the mark stays in the file but is no part of the header.
        if (i == 0 && HasUtf8Bom(text))
            text.remove(0, kUtf8Bom.size());
        const QByteArray trimmed = Trimmed(text);
        if (trimmed.startsWith('[')) {
            if (auto name = SectionName(trimmed)) {
                if (inSection)
                    break; // a later section of the same name is never looked at
                if (SameName(*name, wantedSection)) {
                    inSection = true;
                    found.sectionFound = true;
                    found.sectionHeader = i;
                    found.lastContent = i;
                }
                continue;
            }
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

void Apply(std::vector<QByteArray> &lines, const QByteArray &br, const QByteArray &section, const QByteArray &key,
           const QByteArray &value)
{
    const Located found = Locate(lines, section, key);
    if (found.keyLine >= 0) {
        // Keep the key's own spelling as it stands in the file, replace only the value.
        QByteArray &line = lines[size_t(found.keyLine)];
        const QByteArray text = TextOf(line);
        const QByteArray name = Trimmed(text.left(text.indexOf('=')));
        line = name + '=' + value + line.mid(TextLength(line));
    } else if (found.sectionFound) {
        QByteArray &last = lines[size_t(found.lastContent)];
        if (!EndsWithBreak(last))
            last += br;
        lines.insert(lines.begin() + found.lastContent + 1, key + '=' + value + br);
    } else {
        if (!lines.empty() && !EndsWithBreak(lines.back()))
            lines.back() += br;
        lines.push_back('[' + section + ']' + br);
        lines.push_back(key + '=' + value + br);
    }
}

QByteArray StripValue(const QByteArray &raw)
{
    QByteArray v = Trimmed(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

struct FileBytes
{
    QByteArray data;
    QString error;        // set when the file must be neither used nor written
    bool damaged = false; // not a settings file at all: read as empty, set aside on a write
};

// Random bytes, a picture or a truncated binary saved under the settings file's name: text
// without a single section header, or more control bytes than any text holds (a stray NUL
// in a value is still a settings file).
bool LooksDamaged(const QByteArray &data)
{
    qsizetype controls = 0;
    for (char c : data) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t' && c != '\r' && c != '\n')
            ++controls;
    }
    if (data.size() >= 64 && controls * 20 > data.size())
        return true;
    bool content = false;
    for (const QByteArray &line : SplitLines(data)) {
        QByteArray trimmed = Trimmed(TextOf(line));
        if (HasUtf8Bom(trimmed))
            trimmed = Trimmed(trimmed.mid(kUtf8Bom.size()));
        if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#'))
            continue;
        if (SectionName(trimmed))
            return false;
        content = true;
    }
    return content;
}

QString DamagedCopyName(const QString &name)
{
    return name + QStringLiteral(".damaged");
}

QString DamagedMessage(const QString &name)
{
    return QString::fromUtf8("설정 파일이 손상되어 읽을 수 없습니다.\n%1\n기본값을 씁니다. 설정을 저장하면 손상된 "
                             "파일은 %2(으)로 옮겨 두고 새 파일을 만듭니다.")
        .arg(QDir::toNativeSeparators(name), QDir::toNativeSeparators(DamagedCopyName(name)));
}

QString TooLargeMessage(const QString &name)
{
    return QString::fromUtf8("설정 파일이 %1 MB보다 커서 읽지 않았습니다.\n%2\n파일은 그대로 두고 기본값을 씁니다. ")
               .arg(TIniFile::kMaxFileSize / (1024 * 1024))
               .arg(QDir::toNativeSeparators(name))
           + NotWrittenNote();
}

FileBytes ReadWhole(const QString &name)
{
    FileBytes result;
    const QFileInfo info(name);
    if (!info.exists())
        return result;
    if (info.size() > TIniFile::kMaxFileSize) {
        result.error = TooLargeMessage(name);
        return result;
    }
    QFile file(name);
    ++g_counts.reads;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QString::fromUtf8("설정 파일을 읽을 수 없습니다.\n%1\n%2\n")
                           .arg(QDir::toNativeSeparators(name), file.errorString())
                       + NotWrittenNote();
        return result;
    }
    // The file may grow between the size check and the read: read no more than the limit.
    result.data = file.read(TIniFile::kMaxFileSize + 1);
    if (result.data.size() > TIniFile::kMaxFileSize) {
        result.data.clear();
        result.error = TooLargeMessage(name);
    } else if (LooksDamaged(result.data)) {
        result.damaged = true;
    }
    return result;
}

QByteArray Encode(const QString &text, bool utf8)
{
    return utf8 ? text.toUtf8() : ToCp949(text);
}

QString Decode(const QByteArray &bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes) : FromCp949(bytes);
}

// Creates the file with mode 0600 when it is missing (never readable by others, not even
// empty), else puts it back to 0600.
void MakePrivate(const QString &name)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(name);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (QFileInfo(name).isFile())
        ::chmod(native.constData(), 0600);
#else
    if (!QFileInfo::exists(name)) {
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.close();
    }
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

} // namespace

TIniFile::TIniFile(QString fileName, Access access) : fileName_(std::move(fileName)), access_(access) {}

TIniFile::~TIniFile()
{
    if (!pending_.empty())
        Commit();
}

void TIniFile::SetProblemReporter(std::function<void(const QString &)> reporter)
{
    g_reporter = std::move(reporter);
}

TIniFile::IoCounts TIniFile::Counts()
{
    return g_counts;
}

void TIniFile::EnsureLoaded() const
{
    if (loaded_)
        return;
    loaded_ = true;
    FileBytes file = ReadWhole(fileName_);
    if (!file.error.isEmpty()) {
        error_ = file.error;
        Report(fileName_, error_);
    }
    if (file.damaged) {
        Report(fileName_, DamagedMessage(fileName_));
        file.data.clear();
    }
    utf8_ = HasUtf8Bom(file.data);
    lineBreak_ = LineBreakOf(file.data);
    lines_ = SplitLines(file.data);
    for (const Write &w : pending_)
        ApplyWrite(lines_, lineBreak_, utf8_, w);
}

void TIniFile::ApplyWrite(std::vector<QByteArray> &lines, const QByteArray &br, bool utf8, const Write &w)
{
    Apply(lines, br, OneLine(Encode(w.section, utf8)), OneLine(Encode(w.key, utf8)),
          OneLine(w.isText ? Encode(w.text, utf8) : w.bytes));
}

QString TIniFile::WriteFailureText(const QString &fileName)
{
    const TIniFile ini(fileName);
    if (ini.Refused()) {
        // Its box said so already.
        if (ToldFiles().contains(fileName))
            return QString();
        return QString::fromUtf8("설정을 저장하지 않았습니다.\n") + ini.ErrorText();
    }
    return QString::fromUtf8("설정 파일을 저장하지 못했습니다. 파일이나 폴더가 읽기 전용인지 확인해 주세요.\n") +
           QDir::toNativeSeparators(fileName);
}

bool TIniFile::Refused() const
{
    EnsureLoaded();
    return !error_.isEmpty();
}

QString TIniFile::ErrorText() const
{
    EnsureLoaded();
    return error_;
}

bool TIniFile::Commit()
{
    std::vector<Write> writes;
    writes.swap(pending_);
    if (writes.empty())
        return true;

    FileBytes file = ReadWhole(fileName_);
    if (!file.error.isEmpty()) {
        if (error_.isEmpty()) { // not told yet by a read of this object
            error_ = file.error;
            Report(fileName_, error_);
        }
        return false;
    }
    if (file.damaged) {
        // Kept beside, never overwritten: the user may want to look at what was there.
        Report(fileName_, DamagedMessage(fileName_));
        const QString copy = DamagedCopyName(fileName_);
        QFile::remove(copy);
        if (!QFile::rename(fileName_, copy))
            return false;
        file.data.clear();
    }
    const bool utf8 = HasUtf8Bom(file.data);
    const QByteArray br = LineBreakOf(file.data);
    std::vector<QByteArray> lines = SplitLines(file.data);
    for (const Write &w : writes)
        ApplyWrite(lines, br, utf8, w);
    const QByteArray out = JoinLines(lines);

    // What this object reads from now on is the file as written.
    loaded_ = true;
    lines_ = std::move(lines);
    lineBreak_ = br;
    utf8_ = utf8;
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    if (access_ == Access::Private)
        MakePrivate(fileName_);
    if (out == file.data && QFileInfo::exists(fileName_))
        return true;

    // Whole-file replacement through a temporary file: a crash mid-write leaves the old file.
    QSaveFile save(fileName_);
    if (!save.open(QIODevice::WriteOnly))
        return false;
    save.write(out);
    ++g_counts.writes;
    return save.commit();
}

void TIniFile::BeginUpdate()
{
    ++updateDepth_;
}

bool TIniFile::EndUpdate()
{
    if (updateDepth_ > 0)
        --updateDepth_;
    return updateDepth_ > 0 || Commit();
}

QByteArray TIniFile::ReadBytes(const QString &section, const QString &key, const QByteArray &def) const
{
    EnsureLoaded();
    const Located found = Locate(lines_, Encode(section, utf8_), Encode(key, utf8_));
    if (found.keyLine < 0)
        return def;
    return StripValue(found.value);
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    EnsureLoaded();
    const Located found = Locate(lines_, Encode(section, utf8_), Encode(key, utf8_));
    if (found.keyLine < 0)
        return def;
    return Decode(StripValue(found.value), utf8_);
}

QString TIniFile::ReadField(const QString &section, const QString &key, const QString &def, int width) const
{
    return CutToBytes(ReadString(section, key, def), width - 1);
}

int TIniFile::ReadByte(const QString &section, const QString &key, int def) const
{
    return ReadInteger(section, key, def) & 0xFF;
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

bool TIniFile::Queue(Write w)
{
    if (loaded_)
        ApplyWrite(lines_, lineBreak_, utf8_, w);
    pending_.push_back(std::move(w));
    if (updateDepth_ > 0)
        return error_.isEmpty();
    return Commit();
}

bool TIniFile::WriteBytes(const QString &section, const QString &key, const QByteArray &value)
{
    return Queue(Write{section, key, value, QString(), false});
}

// A text goes to disk in the file's own encoding, known only once the file is read.
bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    return Queue(Write{section, key, QByteArray(), value, true});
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
    EnsureLoaded();
    return Locate(lines_, Encode(section, utf8_), QByteArray()).sectionFound;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    EnsureLoaded();
    return Locate(lines_, Encode(section, utf8_), Encode(key, utf8_)).keyLine >= 0;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    EnsureLoaded();
    const Located found = Locate(lines_, Encode(section, utf8_), QByteArray());
    QStringList keys;
    if (!found.sectionFound)
        return keys;
    for (qsizetype i = found.sectionHeader + 1; i <= found.lastContent; ++i) {
        const QByteArray text = TextOf(lines_[size_t(i)]);
        const qsizetype eq = text.indexOf('=');
        if (eq >= 0)
            keys << Decode(Trimmed(text.left(eq)), utf8_);
    }
    return keys;
}
