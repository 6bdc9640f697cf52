#include "office/Unofficetools.h"

#include "core/data/Undm.h"
#include "core/settings/Unpathfunction.h"
#include "core/shell/Unlistwindow.h"
#include "office/cash/Uncash.h"
#include "office/cash/Uncashpage.h"
#include "office/worklog/Undailydoc.h"

#include <QFileInfo>
#include <QLabel>

QLabel *MakeTitleStrip(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("labTitle"));
    QFont f = label->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    label->setFont(f);
    label->setMinimumHeight(36);
    QString style = QStringLiteral("color: black;");
    if (Dm && !Dm->Branding.pic_list_title_batang.isEmpty()) {
        const QString picture = GetExeSubPath(QStringLiteral("System"), Dm->Branding.pic_list_title_batang);
        if (QFileInfo::exists(picture))
            style += QStringLiteral(" background-image: url(%1);").arg(picture);
    }
    label->setStyleSheet(style);
    return label;
}

void RegisterOfficeTools()
{
    RegisterListWindow(listwindow::kCashBook, [](QWidget *pnView) -> QWidget * {
        auto *window = new TfrmCash(pnView);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    RegisterWorkLog();
    RegisterCashPage();
}
