#pragma once
// `TfrmOpen_document`: collects a document or picture file, a title and a reading password
// for attaching it to a contact. Beside it, the rules every attached file obeys when it is
// opened: it must lie inside its folder and it is never a program. (Its reading password
// is kept as a salted hash: core/users/Unpassword.h.)
#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmOpen_document : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOpen_document(QWidget *owner = nullptr);

    int DocumentAccepted = 0; // 1 after "저장(&S)"

    QPushButton *sbOpen = nullptr;   // "찾기"
    QLabel *labFilename = nullptr;   // the chosen file's full path
    QLineEdit *edTitle = nullptr;    // "제목 (URL):"
    QLineEdit *edPassword = nullptr; // "비밀번호 :" at most 20 characters, never echoed
    QCheckBox *cbCopy = nullptr;     // "문서 파일 폴더에 자료를 복사합니다."
    QPushButton *bcmdSave = nullptr;
    QPushButton *bcmdClose = nullptr;

    void FormShow() {}
    void sbOpenClick();
    void bcmdSaveClick();
    void bcmdCloseClick();

    // Tests replace the open-file dialog: it gets the start folder and returns the chosen
    // file (empty when none). An empty function restores the real dialog.
    static void SetFileChooser(std::function<QString(QWidget *, const QString &start)> chooser);
};

// The title a file gets: its name without folder, cut where its extension (with the dot)
// first occurs ("report.doc" -> "report", "a.doc.doc" -> "a").
QString DocumentTitleOf(const QString &path);

// True when path names a file or folder inside folder (after following links); ".." and
// links that lead out do not count.
bool IsInsideFolder(const QString &path, const QString &folder);
// True for a file the desktop would run rather than show: a program, a script or a
// launcher, by its executable bit or its extension.
bool IsExecutableFile(const QString &path);

// Opens an attached file read from the database with the desktop's handler: only inside
// one of the folders and never a program. False (nothing started) otherwise; a handler that
// gives up later calls `failed` then.
bool OpenAttachedFile(const QString &path, const QStringList &folders, std::function<void()> failed = {});
// Tests replace the desktop's handler; an empty function restores it.
void SetAttachedFileOpener(std::function<bool(const QString &path)> opener);
