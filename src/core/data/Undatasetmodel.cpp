#include "core/data/Undatasetmodel.h"

#include "core/data/Undataset.h"

DataSetModel::DataSetModel(SqlDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), dataSet_(dataSet)
{
    connect(dataSet, &SqlDataSet::DataReset, this, [this] {
        beginResetModel();
        Rebuild();
        endResetModel();
    });
    connect(dataSet, &SqlDataSet::RowsFetched, this, [this](int, int last) {
        // Rows fetched on the dataset's own account (a locate, a bookmark) show at once.
        if (last >= shownRows_) {
            beginInsertRows({}, shownRows_, last);
            shownRows_ = last + 1;
            endInsertRows();
        }
    });
    connect(dataSet, &SqlDataSet::RowInserted, this, [this](int row) {
        beginInsertRows({}, row, row);
        ++shownRows_;
        endInsertRows();
    });
    connect(dataSet, &SqlDataSet::RowRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        --shownRows_;
        endRemoveRows();
    });
    connect(dataSet, &SqlDataSet::RowChanged, this, [this](int row) {
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    Rebuild();
}

void DataSetModel::SetColumns(const QList<Column> &columns)
{
    beginResetModel();
    columns_ = columns;
    Rebuild();
    endResetModel();
}

void DataSetModel::Rebuild()
{
    effective_ = columns_;
    if (effective_.isEmpty() && dataSet_) {
        for (const QString &name : dataSet_->FieldNames())
            effective_.push_back({name, name});
    }
    fieldIndex_.clear();
    for (const Column &c : std::as_const(effective_))
        fieldIndex_ << (dataSet_ ? dataSet_->FieldIndex(c.field) : -1);
    shownRows_ = dataSet_ ? dataSet_->RecordCount() : 0;
}

int DataSetModel::FieldColumn(int column) const
{
    return fieldIndex_.value(column, -1);
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shownRows_;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(effective_.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!dataSet_ || !index.isValid())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return dataSet_->ValueAt(index.row(), FieldColumn(index.column()));
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < effective_.size() ? QVariant(effective_[section].title) : QVariant();
    return section + 1;
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && dataSet_ && dataSet_->CanFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && dataSet_)
        dataSet_->FetchMore(256);
}
