/*
 * Lets the user pick two folders that are kept in different ways. The contact's folder lives only
 * in labPicpath until bcmdApplyClick copies it to ChosenFolder and closes the dialog, so the
 * caller reads Applied and ChosenFolder afterwards. The default folder goes straight into the
 * shared Dm settings and their file as soon as it is picked, so cancelling the dialog does not
 * take it back.
 */
#include "core/ui/Unphoto_config.h"

#include "core/data/Undm.h"
#include "core/settings/Unsettings.h"
#include "core/ui/Ungetdirectorypath.h"
#include "core/text/Untext.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmPhoto_config::TfrmPhoto_config(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(U("환경"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(U("고객의 폴더(자료실) 경로"), this);
    auto *grid = new QGridLayout(group);
    labPicpath = new QLabel(group);
    labPicpath->setObjectName(QStringLiteral("labPicpath"));
    labPicpath->setFrameShape(QFrame::StyledPanel);
    labPicpath->setMinimumWidth(320);
    sbSeekpicpath = new QToolButton(group);
    sbSeekpicpath->setText(QStringLiteral("..."));
    sbSeekpicpath->setToolTip(U("경로 찾기"));
    grid->addWidget(labPicpath, 0, 0);
    grid->addWidget(sbSeekpicpath, 0, 1);
    grid->addWidget(new QLabel(U("고객과 관련된 자료가 있는 폴더를 선택합니다."), group), 1, 0, 1, 2);
    layout->addWidget(group);

    auto *defaults = new QHBoxLayout;
    sbDefault = new QToolButton(this);
    sbDefault->setText(U("기본경로:"));
    sbDefault->setToolTip(U("전체\r\n자료의\r\n기본폴더"));
    labDefault = new QLabel(this);
    labDefault->setObjectName(QStringLiteral("labDefault"));
    defaults->addWidget(sbDefault);
    defaults->addWidget(labDefault, 1);
    layout->addLayout(defaults);

    auto *buttons = new QHBoxLayout;
    bcmdApply = new QPushButton(U("적용"), this);
    bcmdCancel = new QPushButton(U("취소"), this);
    buttons->addStretch();
    buttons->addWidget(bcmdApply);
    buttons->addWidget(bcmdCancel);
    layout->addLayout(buttons);

    connect(sbSeekpicpath, &QToolButton::clicked, this, &TfrmPhoto_config::sbSeekpicpathClick);
    connect(sbDefault, &QToolButton::clicked, this, &TfrmPhoto_config::sbDefaultClick);
    connect(bcmdApply, &QPushButton::clicked, this, &TfrmPhoto_config::bcmdApplyClick);
    connect(bcmdCancel, &QPushButton::clicked, this, &TfrmPhoto_config::bcmdCancelClick);

    Applied = 0;
    ChosenFolder.clear();
    // Without a data module the default path is shown empty; the contact's own folder can still be
    // chosen.
    labDefault->setText(Dm ? Dm->UserSettings.working_photo_path : QString());
}

void TfrmPhoto_config::sbSeekpicpathClick()
{
    // The shown path is the starting point for the search, and an empty answer leaves it as it
    // was.
    const QString chosen = ChooseFolderPath(this, labPicpath->text());
    if (!chosen.isEmpty())
        labPicpath->setText(chosen);
}

void TfrmPhoto_config::sbDefaultClick()
{
    const QString chosen = ChooseFolderPath(this, labDefault->text());
    // Without a data module there is nowhere to store the value, so the label stays unchanged too.
    if (chosen.isEmpty() || !Dm)
        return;
    // The list options are read again first, so that only this one value changes in the file.
    UserSettings &s = Dm->UserSettings;
    // The assignment has to come after this load, which could otherwise overwrite the new path
    // with the stored one.
    LoadListSettings(s);
    s.working_photo_path = chosen;
    labDefault->setText(chosen);
    SaveListSettings(s);
}

void TfrmPhoto_config::bcmdApplyClick()
{
    Applied = 1;
    // Set before accept(), so that the result is complete when the dialog's run ends.
    ChosenFolder = labPicpath->text();
    accept();
}

void TfrmPhoto_config::bcmdCancelClick()
{
    Applied = 0;
    reject();
}
