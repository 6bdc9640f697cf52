/*
 * Adapts a SqlDataSet to Qt's table model by turning the dataset's signals into model
 * notifications. Rebuild() takes a snapshot of columns, field positions and row count, and the row
 * handlers then keep the count in step. Views are answered from that snapshot, while cell values
 * are read from the dataset on demand. The snapshot may change only between a begin and its
 * matching end call.
 */
#include "core/data/Undatasetmodel.h"

#include "core/data/Undataset.h"

DataSetModel::DataSetModel(SqlDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), dataSet_(dataSet)
{
    // The dataset announces every change of its rows before it makes it, so the views are
    // told in the order Qt's models require (begin, change, end).
    connect(dataSet, &SqlDataSet::AboutToReset, this, [this] {
        // Several announcements may precede one DataReset; the flag lets only the first open the
        // reset, as begin and end must pair.
        if (!resetting_) {
            resetting_ = true;
            beginResetModel();
        }
    });
    connect(dataSet, &SqlDataSet::DataReset, this, [this] {
        // A reset that was not announced still gets its begin call here.
        if (!resetting_)
            beginResetModel();
        Rebuild();
        // Cleared before endResetModel(), whose listeners may start another reset at once.
        resetting_ = false;
        endResetModel();
    });
    connect(dataSet, &SqlDataSet::RowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(dataSet, &SqlDataSet::RowInserted, this, [this](int) {
        ++shownRows_;
        endInsertRows();
    });
    connect(dataSet, &SqlDataSet::RowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataSet, &SqlDataSet::RowRemoved, this, [this](int) {
        --shownRows_;
        endRemoveRows();
    });
    connect(dataSet, &SqlDataSet::RowsAboutToBeAppended, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(dataSet, &SqlDataSet::RowsAppended, this, [this] {
        // Taken from the dataset rather than added up from first and last; 0 once the dataset is
        // gone.
        shownRows_ = dataSet_ ? dataSet_->RecordCount() : 0;
        endInsertRows();
    });
    connect(dataSet, &SqlDataSet::RowChanged, this, [this](int row) {
        if (row >= 0 && row < shownRows_ && columnCount() > 0)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // The view asks again for what it shows: rows of a page that failed are read now.
    connect(dataSet, &SqlDataSet::PagesReadable, this, [this] {
        if (shownRows_ > 0 && columnCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(shownRows_ - 1, columnCount() - 1));
    });
    // No view is attached yet, so no reset signals are needed.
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
    // columns_ stays empty when none were chosen, so each rebuild picks up the dataset's current
    // fields.
    effective_ = columns_;
    if (effective_.isEmpty() && dataSet_) {
        for (const QString &name : dataSet_->FieldNames())
            effective_.push_back({name, name});
    }
    fieldIndex_.clear();
    // Runs parallel to effective_: entry i is the dataset position of column i, resolved once here
    // instead of for each cell.
    for (const Column &c : std::as_const(effective_))
        fieldIndex_ << (dataSet_ ? dataSet_->FieldIndex(c.field) : -1);
    shownRows_ = dataSet_ && dataSet_->IsActive() ? dataSet_->RecordCount() : 0;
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
    // shownRows_ can outlive the dataset, so the pointer is tested too.
    if (!dataSet_ || !index.isValid() || index.row() >= shownRows_)
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // A windowed set reads the row's page here when the view first shows it.
    return dataSet_->ValueAt(index.row(), FieldColumn(index.column()));
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < effective_.size() ? QVariant(effective_[section].title) : QVariant();
    // Row numbers count from 1: section 0 shows 1.
    return section + 1;
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && dataSet_ && dataSet_->CanFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && dataSet_)
        dataSet_->WaitForCount();
}
