#pragma once
// Settings files in the Windows private-profile format, read and written the way the
// Windows programs' INI class does, so that files stay interchangeable with them:
// - section and key names match without regard to case; the first match wins;
// - a value read loses surrounding blanks and one enclosing pair of ' or " quotes;
// - a present key with an empty value reads as empty, a missing one as the default;
// - a write replaces the value where the key stands, or adds the key after the last line
//   of its section, or adds the section at the end of the file, or creates the file;
//   every other byte of the file stays as it was (invalid CP949 bytes included);
// - texts are CP949 bytes on disk, or UTF-8 in a file that starts with a UTF-8 byte-order
//   mark (an editor saved it so); the mark is kept and ignored.
//
// One object is one look at the file: the file is read once, at the first call, and the
// reads come from memory. A write changes the memory image and is written at once, or,
// between BeginUpdate() and EndUpdate(), once for all the writes of the batch. Writing
// reads the file afresh and applies this object's writes to it, so a key that another
// program changed meanwhile is kept. The file goes to disk through a temporary file and one
// sync, and not at all when its bytes would not change.
//
// A file that holds secrets (passwords, logins) is opened Private: before it is written it is
// made with mode 0600, or put back to 0600 when it was readable by others, and the replacing
// write keeps that mode.
//
// A file larger than kMaxFileSize is refused with a message: it reads as empty (every key
// gives its default) and is never written, so nothing in it is lost. A file that exists but
// cannot be read is never written either. The message goes, once per file, to the reporter
// the program sets at its start (a message box); without one it is logged.
//
// A file that is no settings file at all (a NUL byte, or text without any section header)
// reads as empty with a message; the first write moves it aside to "<name>.damaged" and
// starts a new file.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TIniFile
{
public:
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    enum class Access { Shared, Private };

    explicit TIniFile(QString fileName, Access access = Access::Shared);
    // Writes what a batch left pending.
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const QString &FileName() const { return fileName_; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    // The stored bytes as they are (after the blank and quote stripping), for values that
    // are not CP949 text, such as scrambled passwords.
    QByteArray ReadBytes(const QString &section, const QString &key, const QByteArray &def) const;
    // Values of the fixed-width fields of the settings records: a text field of `width` bytes
    // holds at most width - 1 CP949 bytes (the last one ends the text), cut on a whole
    // character; a one-byte number keeps its low eight bits.
    QString ReadField(const QString &section, const QString &key, const QString &def, int width) const;
    int ReadByte(const QString &section, const QString &key, int def) const;

    // A value never holds a line break: each run of CR and LF is stored as one blank, so a
    // text from outside (an address typed with Enter) cannot start a line of its own and
    // with it a section or key. Section and key names are treated the same way.
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteBool(const QString &section, const QString &key, bool value);
    bool WriteBytes(const QString &section, const QString &key, const QByteArray &value);

    // Batches writes: the file is written once, at EndUpdate() (or at destruction).
    // EndUpdate() returns false when the file could not be written.
    void BeginUpdate();
    bool EndUpdate();

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSection(const QString &section) const; // key names in file order

    // True when the file was refused (too large) or could not be read; the text says why.
    bool Refused() const;
    QString ErrorText() const;

    // What to tell the user when a save of the file failed: the refusal when the file was
    // refused, else the usual suspects (a read-only file or folder), naming the file. Empty
    // when the file was refused and its box has been shown this run: that box says that
    // nothing goes into the file, and a start saves several times.
    static QString WriteFailureText(const QString &fileName);

    // Disk traffic of every TIniFile of the process: files opened for reading and files
    // written. Lets callers check that a record load or save touches its file once.
    struct IoCounts
    {
        int reads = 0;
        int writes = 0;
    };
    static IoCounts Counts();

    // Receives the message of a refused file, once per file while the program runs; an
    // empty function logs it.
    static void SetProblemReporter(std::function<void(const QString &)> reporter);

private:
    struct Write
    {
        QString section, key;
        QByteArray bytes; // stored as they are
        QString text;     // encoded as the file is
        bool isText = false;
    };

    static void ApplyWrite(std::vector<QByteArray> &lines, const QByteArray &br, bool utf8, const Write &w);
    void EnsureLoaded() const;
    bool Queue(Write w);
    bool Commit();

    QString fileName_;
    Access access_ = Access::Shared;
    mutable bool loaded_ = false;
    mutable std::vector<QByteArray> lines_; // each line with its own line break
    mutable QByteArray lineBreak_;
    mutable bool utf8_ = false;
    mutable QString error_;
    std::vector<Write> pending_;
    int updateDepth_ = 0;
};
