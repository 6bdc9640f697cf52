// The bare twin of the outside order measurement (bench/orderstall_outside.sh): the least a
// program that shows the contact list's first page in one order can do. One embedded Firebird
// connection of the given database, a plain window of the screen's size titled TITLE holding a
// QTableView, mapped at once; then the first page of the order is read on the window's thread
// by the statement the list's first page uses and shown. Ctrl+End reads the last page by the
// same statement in the other direction and shows its last row, as the list does at the end.
// The engine's root is the one in the environment (FIREBIRD), so the script hands it the root
// the program laid out.
//   bare_orderlist TITLE DATABASE COLUMN DESC(0|1) [PAGE_ROWS]
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

class Rows : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(names_.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return rows_[index.row()][index.column()];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
            return names_.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    void Set(QStringList names, QVector<QVector<QVariant>> rows)
    {
        beginResetModel();
        names_ = std::move(names);
        rows_ = std::move(rows);
        endResetModel();
    }

private:
    QStringList names_;
    QVector<QVector<QVariant>> rows_;
};

struct Page
{
    QString column;
    bool descending = false;
    int rows = 200;

    // The list's page statement: its sort column, then the contact's key fields the same way,
    // NULLs first going up.
    QString Sql(bool reversed) const
    {
        const bool down = descending != reversed;
        const QString way = down ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST");
        QStringList order{column + way};
        for (const char *key : {"OID", "USERID", "OFFICEID"}) {
            if (column != QLatin1String(key))
                order << QLatin1String(key) + way;
        }
        return QStringLiteral("SELECT FIRST %1 * FROM ADDR ORDER BY %2").arg(rows).arg(order.join(QStringLiteral(", ")));
    }
};

bool Read(const QSqlDatabase &db, const QString &sql, Rows &model, bool reversed)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return false;
    }
    const QSqlRecord record = q.record();
    QStringList names;
    for (int c = 0; c < record.count(); ++c)
        names << record.fieldName(c);
    QVector<QVector<QVariant>> rows;
    while (q.next()) {
        QVector<QVariant> row(record.count());
        for (int c = 0; c < record.count(); ++c)
            row[c] = q.value(c);
        rows.push_back(std::move(row));
    }
    if (reversed)
        std::reverse(rows.begin(), rows.end());
    model.Set(std::move(names), std::move(rows));
    return true;
}

class Table : public QTableView
{
public:
    Table(const QSqlDatabase &db, const Page &page, Rows &model) : db_(db), page_(page), model_(model) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
            if (Read(db_, page_.Sql(true), model_, true) && model_.rowCount() > 0) {
                const QModelIndex last = model_.index(model_.rowCount() - 1, 0);
                setCurrentIndex(last);
                scrollTo(last, QAbstractItemView::PositionAtBottom);
            }
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    QSqlDatabase db_;
    Page page_;
    Rows &model_;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: bare_orderlist TITLE DATABASE COLUMN DESC(0|1) [PAGE_ROWS]\n");
        return 2;
    }
    Page page;
    page.column = QString::fromLatin1(argv[3]).toUpper();
    page.descending = std::atoi(argv[4]) != 0;
    if (argc > 5)
        page.rows = std::max(1, std::atoi(argv[5]));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[2]));
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    // The engine's library takes SIGTERM over at its first attach to shut itself down and
    // leaves the process running; the script ends the twin as it ends the program.
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    Rows model;
    QMainWindow window;
    window.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    auto *table = new Table(db, page, model);
    table->setModel(&model);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    window.setCentralWidget(table);
    window.resize(QApplication::primaryScreen()->availableGeometry().size());
    window.show();
    // Read once the window is on the screen, as the program reads its list after its map.
    QTimer::singleShot(0, &window, [&] {
        if (!Read(db, page.Sql(false), model, false))
            QApplication::exit(1);
        table->setFocus();
    });
    return app.exec();
}
