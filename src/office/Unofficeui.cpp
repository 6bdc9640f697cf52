/*
 * Builds a styled title label and ties a grid's current row to its dataset's cursor with two
 * signal connections.
 */
#include "office/Unofficeui.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/settings/Unpathfunction.h"

#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>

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
    // Without data module, picture name or existing file, the style stays plain black text.
    if (Dm && !Dm->Branding.pic_list_title_batang.isEmpty()) {
        const QString picture = GetExeSubPath(QStringLiteral("System"), Dm->Branding.pic_list_title_batang);
        if (QFileInfo::exists(picture))
            style += QStringLiteral(" background-image: url(%1);").arg(picture);
    }
    label->setStyleSheet(style);
    return label;
}

// Give the grid its model first: selectionModel() is null before that, and a later setModel()
// brings a new one that is not connected.
void FollowCursor(QTableView *grid, SqlDataSet *ds)
{
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [ds](const QModelIndex &current) {
                         // The row comparison, here and in the connection below, ends the echo: a
                         // move that arrives back finds both sides equal.
                         if (current.isValid() && ds->GetState() == SqlDataSet::State::Browse && current.row() != ds->RecNo())
                             ds->MoveTo(current.row());
                     });
    QObject::connect(ds, &SqlDataSet::CurrentChanged, grid, [grid](int row) {
        if (row >= 0 && grid->model() && grid->currentIndex().row() != row)
            grid->setCurrentIndex(grid->model()->index(row, 0));
    });
}
