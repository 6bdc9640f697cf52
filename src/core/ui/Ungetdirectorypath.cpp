/*
 * Lets the user choose a folder in a modal tree and returns its path. ChooseFolderPath creates the
 * dialog, sets the tree's root and starting folder, runs it, reads the selection and deletes the
 * dialog. The tree's current index is the shared state: the path label follows it, and the apply
 * button takes the path from it.
 */
#include "core/ui/Ungetdirectorypath.h"

#include "core/ui/Undialogrun.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TfrmGetDirectoryPath *frmGetDirectoryPath = nullptr;

TfrmGetDirectoryPath::TfrmGetDirectoryPath(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QString::fromUtf8("폴더 경로 설정"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("폴더를 선택해 주세요"), this));
    model_ = new QFileSystemModel(this);
    // Only folders are listed, so the user cannot pick a file.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    stTree = new QTreeView(this);
    stTree->setModel(model_);
    // Column 0 holds the name; the other file details are hidden.
    for (int column = 1; column < model_->columnCount(); ++column)
        stTree->hideColumn(column);
    stTree->header()->hide();
    layout->addWidget(stTree, 1);
    labPath = new QLabel(QString::fromUtf8("경로:"), this);
    layout->addWidget(labPath);
    auto *buttons = new QHBoxLayout;
    bcmdApply = new QPushButton(QString::fromUtf8("적용"), this);
    bcmdCancel = new QPushButton(QString::fromUtf8("취소"), this);
    buttons->addStretch();
    buttons->addWidget(bcmdApply);
    buttons->addWidget(bcmdCancel);
    layout->addLayout(buttons);
    // The selection model is created by setModel, so the connection has to come after it.
    connect(stTree->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmGetDirectoryPath::stTreeChange);
    connect(bcmdApply, &QPushButton::clicked, this, &TfrmGetDirectoryPath::bcmdApplyClick);
    connect(bcmdCancel, &QPushButton::clicked, this, &TfrmGetDirectoryPath::bcmdCancelClick);
    resize(420, 480);
    SetRootFolder(BaseFolder());
}

TfrmGetDirectoryPath::~TfrmGetDirectoryPath()
{
    // Also covers deletion by the owner, after which the global would point to a dead dialog.
    // Another instance's pointer is left alone.
    if (frmGetDirectoryPath == this)
        frmGetDirectoryPath = nullptr;
}

QString TfrmGetDirectoryPath::BaseFolder()
{
    return QDir::rootPath();
}

void TfrmGetDirectoryPath::SetRootFolder(const QString &folder)
{
    // setRootPath only tells the model which folder to load and watch; the view shows that folder
    // as its top only when given the returned index.
    stTree->setRootIndex(model_->setRootPath(folder));
}

QString TfrmGetDirectoryPath::RootFolder() const
{
    return model_->rootPath();
}

void TfrmGetDirectoryPath::SelectFolder(const QString &folder)
{
    const QModelIndex index = model_->index(folder);
    // A path the model cannot find keeps the present selection.
    if (!index.isValid())
        return;
    stTree->setCurrentIndex(index);
    stTree->scrollTo(index);
}

QString TfrmGetDirectoryPath::SelectedPath() const
{
    const QModelIndex index = stTree->currentIndex();
    return index.isValid() ? model_->filePath(index) : QString();
}

// Runs at each show and wipes the last answer, so leaving without the apply button reads as a
// cancel.
void TfrmGetDirectoryPath::FormShow()
{
    FolderChosen = 0;
    AcceptedFolder.clear();
}

void TfrmGetDirectoryPath::stTreeChange()
{
    // Only the label uses the platform's separators; SelectedPath keeps Qt's forward slashes.
    labPath->setText(QDir::toNativeSeparators(SelectedPath()));
}

void TfrmGetDirectoryPath::bcmdApplyClick()
{
    // With nothing selected this is empty, which the caller of ChooseFolderPath cannot tell from a
    // cancel.
    AcceptedFolder = SelectedPath();
    FolderChosen = 1;
    accept();
}

void TfrmGetDirectoryPath::bcmdCancelClick()
{
    reject();
}

void TfrmGetDirectoryPath::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

QString ChooseFolderPath(QWidget *owner, const QString &current)
{
    if (!frmGetDirectoryPath)
        frmGetDirectoryPath = new TfrmGetDirectoryPath(owner);
    TfrmGetDirectoryPath *dialog = frmGetDirectoryPath;
    dialog->SetRootFolder(TfrmGetDirectoryPath::BaseFolder());
    dialog->SelectFolder(current);
    RunDialog(*dialog);
    // Read before the delete, since the path comes from the dialog's tree and model.
    const QString chosen = dialog->FolderChosen == 1 ? dialog->SelectedPath() : QString();
    delete dialog; // clears the global
    return chosen;
}
