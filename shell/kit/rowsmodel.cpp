#include "shell/kit/rowsmodel.h"

#include <QHash>

#include <utility>

namespace {

// A row's identity in one list: its id and how many rows before it carry the same id.
using Key = std::pair<qint64, int>;

std::vector<Key> keysOf(const std::vector<RowsModel::Row> &rows)
{
    std::vector<Key> keys;
    keys.reserve(rows.size());
    QHash<qint64, int> seen;
    for (const RowsModel::Row &r : rows)
        keys.emplace_back(r.id, seen[r.id]++);
    return keys;
}

} // namespace

RowsModel::RowsModel(QList<QByteArray> roleNames, QObject *parent)
    : QAbstractListModel(parent), m_roleNames(std::move(roleNames))
{
}

int RowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    const int k = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariantList &values = m_rows[std::size_t(index.row())].values;
    return k >= 0 && k < values.size() ? values.at(k) : QVariant();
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
    if (row < 0 || row >= count())
        return {};
    return data(index(row), Qt::UserRole + int(m_roleNames.indexOf(role)));
}

void RowsModel::reset(std::vector<Row> rows)
{
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (before != count())
        emit countChanged();
}

void RowsModel::setRows(std::vector<Row> rows)
{
    const int before = count();
    const std::vector<Key> newKeys = keysOf(rows);
    QHash<Key, int> target;   // where each row of the new list goes
    target.reserve(qsizetype(rows.size()));
    for (std::size_t i = 0; i < newKeys.size(); ++i)
        target.insert(newKeys[i], int(i));

    // Rows that stay must keep their relative order; a new order is a reset.
    std::vector<Key> oldKeys = keysOf(m_rows);
    int last = -1;
    for (const Key &k : oldKeys) {
        const auto it = target.constFind(k);
        if (it == target.cend())
            continue;
        if (*it < last)
            return reset(std::move(rows));
        last = *it;
    }

    // Remove leaving rows, in runs, from the end.
    for (int i = count() - 1; i >= 0;) {
        if (target.contains(oldKeys[std::size_t(i)])) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !target.contains(oldKeys[std::size_t(first - 1)]))
            --first;
        beginRemoveRows({}, first, i);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + i + 1);
        oldKeys.erase(oldKeys.begin() + first, oldKeys.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }

    // New values of the staying rows (now the only ones), announced in runs.
    for (int i = 0; i < count();) {
        Row &now = m_rows[std::size_t(i)];
        Row &next = rows[std::size_t(target.value(oldKeys[std::size_t(i)]))];
        if (now.values == next.values) {
            ++i;
            continue;
        }
        int end = i;
        for (;;) {
            m_rows[std::size_t(end)].values = rows[std::size_t(target.value(oldKeys[std::size_t(end)]))].values;
            if (end + 1 >= count())
                break;
            const Row &a = m_rows[std::size_t(end + 1)];
            const Row &b = rows[std::size_t(target.value(oldKeys[std::size_t(end + 1)]))];
            if (a.values == b.values)
                break;
            ++end;
        }
        emit dataChanged(index(i), index(end));
        i = end + 1;
    }

    // Insert arriving rows, in runs, walking the new order.
    std::size_t j = 0;   // position in m_rows, which now holds the staying rows in order
    for (std::size_t i = 0; i < rows.size();) {
        if (j < oldKeys.size() && oldKeys[j] == newKeys[i]) {
            ++i;
            ++j;
            continue;
        }
        std::size_t end = i;
        while (end < rows.size() && !(j < oldKeys.size() && oldKeys[j] == newKeys[end]))
            ++end;
        beginInsertRows({}, int(i), int(end - 1));
        m_rows.insert(m_rows.begin() + std::ptrdiff_t(j), std::make_move_iterator(rows.begin() + std::ptrdiff_t(i)),
                      std::make_move_iterator(rows.begin() + std::ptrdiff_t(end)));
        oldKeys.insert(oldKeys.begin() + std::ptrdiff_t(j), newKeys.begin() + std::ptrdiff_t(i),
                       newKeys.begin() + std::ptrdiff_t(end));
        endInsertRows();
        j += end - i;
        i = end;
    }

    if (before != count())
        emit countChanged();
}
