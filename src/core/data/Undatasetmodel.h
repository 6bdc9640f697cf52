#pragma once
// Shows a SqlDataSet in a QTableView: one column per chosen field. Over a windowed set the
// row count is the server's and a row's page is read when the view first shows it; over one
// that counts later the rows of the count join the first page when the count comes in.
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class SqlDataSet;

class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString title;
    };

    explicit DataSetModel(SqlDataSet *dataSet, QObject *parent = nullptr);

    // Without columns every field of the select is shown under its own name.
    void SetColumns(const QList<Column> &columns);
    const QList<Column> &Columns() const { return columns_; }
    SqlDataSet *DataSet() const { return dataSet_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A set that counts later shows its first page first; a view that reaches its end
    // (scrolled to the bottom) waits for the count, whose rows then join.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    int FieldColumn(int column) const;
    void Rebuild();

    QPointer<SqlDataSet> dataSet_;
    QList<Column> columns_;
    QList<Column> effective_;
    QVector<int> fieldIndex_;
    int shownRows_ = 0;
    bool resetting_ = false;
};
