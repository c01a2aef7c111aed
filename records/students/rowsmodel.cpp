#include "records/students/rowsmodel.h"

#include <QHash>

RowsModel::RowsModel(QList<QByteArray> roleNames, QObject *parent)
    : QAbstractListModel(parent), m_roleNames(std::move(roleNames))
{
}

int RowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    const int k = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || k < 0 || k >= m_roleNames.size() || !m_fetch)
        return {};
    return m_fetch(m_rows[std::size_t(index.row())].ref, k);
}

QHash<int, QByteArray> RowsModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roleNames.size(); ++i)
        names.insert(Qt::UserRole + i, m_roleNames[i]);
    return names;
}

QVariant RowsModel::get(int row, const QByteArray &role) const
{
    const int k = int(m_roleNames.indexOf(role));
    if (row < 0 || row >= count() || k < 0)
        return {};
    return m_fetch(m_rows[std::size_t(row)].ref, k);
}

void RowsModel::reset(std::vector<Entry> rows, Fetch fetch)
{
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    m_fetch = std::move(fetch);
    endResetModel();
    if (before != count())
        emit countChanged();
}

void RowsModel::setRows(std::vector<Entry> rows, Fetch fetch, const Changed &changed)
{
    const int before = count();

    // Where each id goes. Repeated ids (a damaged document) cannot be followed: reset.
    QHash<qint64, int> target;
    target.reserve(qsizetype(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (target.contains(rows[i].id))
            return reset(std::move(rows), std::move(fetch));
        target.insert(rows[i].id, int(i));
    }
    // Rows that stay must keep their relative order; a new order is a reset.
    int last = -1;
    for (const Entry &e : m_rows) {
        const auto it = target.constFind(e.id);
        if (it == target.cend())
            continue;
        if (*it < last)
            return reset(std::move(rows), std::move(fetch));
        last = *it;
    }

    // Staying rows read the new source from now on; leaving rows are never read again.
    m_fetch = std::move(fetch);
    for (Entry &e : m_rows) {
        const auto it = target.constFind(e.id);
        if (it != target.cend())
            e.ref = rows[std::size_t(*it)].ref;
    }

    // Remove leaving rows, in runs, from the end.
    for (int i = count() - 1; i >= 0;) {
        if (target.contains(m_rows[std::size_t(i)].id)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !target.contains(m_rows[std::size_t(first - 1)].id))
            --first;
        beginRemoveRows({}, first, i);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }

    // Changed content of the staying rows (now the only ones), in runs.
    if (changed) {
        for (int i = 0; i < count();) {
            if (!changed(m_rows[std::size_t(i)].id)) {
                ++i;
                continue;
            }
            int end = i;
            while (end + 1 < count() && changed(m_rows[std::size_t(end + 1)].id))
                ++end;
            emit dataChanged(index(i), index(end));
            i = end + 1;
        }
    }

    // Insert arriving rows, in runs, walking the new order.
    std::size_t j = 0;   // position in m_rows, which now holds the staying rows in order
    for (std::size_t i = 0; i < rows.size();) {
        if (j < m_rows.size() && m_rows[j].id == rows[i].id) {
            ++i;
            ++j;
            continue;
        }
        std::size_t end = i;
        while (end < rows.size() && !(j < m_rows.size() && m_rows[j].id == rows[end].id))
            ++end;
        beginInsertRows({}, int(i), int(end - 1));
        m_rows.insert(m_rows.begin() + std::ptrdiff_t(j), rows.begin() + std::ptrdiff_t(i),
                      rows.begin() + std::ptrdiff_t(end));
        endInsertRows();
        j += end - i;
        i = end;
    }

    if (before != count())
        emit countChanged();
}
