#pragma once
// `TfrmGetDirectoryPath`: lets the user pick a folder from the file system's folder tree.
#include <QDialog>

#include <functional>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

class TfrmGetDirectoryPath : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGetDirectoryPath(QWidget *owner = nullptr);
    ~TfrmGetDirectoryPath() override;

    int FolderChosen = 0;   // 1 after "적용"
    QString AcceptedFolder; // the folder "적용" accepted

    QTreeView *stTree = nullptr;
    QLabel *labPath = nullptr; // "경로:" and then the selected folder
    QPushButton *bcmdApply = nullptr;
    QPushButton *bcmdCancel = nullptr;

    // The tree's base folder (BaseFolder by default) and its selected folder.
    void SetRootFolder(const QString &folder);
    QString RootFolder() const;
    void SelectFolder(const QString &folder);
    QString SelectedPath() const;

    void FormShow();
    void stTreeChange();
    void bcmdApplyClick();
    void bcmdCancelClick();

    // The base of the tree: the top of the file system, the place from which every drive
    // and the user's own folders are reached.
    static QString BaseFolder();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QFileSystemModel *model_ = nullptr;
};

// The one folder chooser while it is open.
extern TfrmGetDirectoryPath *frmGetDirectoryPath;

// Shows the chooser with the whole tree and the current folder selected;
// returns the accepted folder, or an empty text when the user cancelled.
QString ChooseFolderPath(QWidget *owner, const QString &current);
