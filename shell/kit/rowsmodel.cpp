#include "shell/kit/rowsmodel.h"

#include <QSet>

#include <QHash>

#include <utility>

namespace {

// A row's identity in one list: its id and how many rows before it carry the same id.
using Key = std::pair<qint64, int>;

// Repeated ids get distinct keys: ids 5, 7, 5 give (5,0), (7,0), (5,1). Rows with the same id are
// thus matched by their order.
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
    // Role numbers start at Qt::UserRole in the order of m_roleNames, and a row's values follow
    // that same order.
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
    // An unknown role gives index -1, which data() answers with an empty QVariant.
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
    if (before == 0) {
        // Nothing to match (a page's first fill): every row arrives.
        if (rows.empty())
            return;
        beginInsertRows({}, 0, int(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
        emit countChanged();
        return;
    }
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

// ---- LazyRowsModel -------------------------------------------------------------------

namespace {

// Keys of ids[from, to): each id with how many times it came before, counted from `from`.
std::vector<Key> keysOf(const std::vector<qint64> &ids, int from, int to)
{
    std::vector<Key> keys;
    keys.reserve(std::size_t(to - from));
    QHash<qint64, int> seen;
    for (int i = from; i < to; ++i)
        keys.emplace_back(ids[std::size_t(i)], seen[ids[std::size_t(i)]]++);
    return keys;
}

// A memo this big is a view that asked for far more rows than it shows: start afresh.
constexpr std::size_t kMemoLimit = 512;

} // namespace

LazyRowsModel::LazyRowsModel(QList<QByteArray> roleNames, QObject *parent)
    : QAbstractListModel(parent), m_roleNames(std::move(roleNames))
{
}

LazyRowsModel::~LazyRowsModel() = default;

int LazyRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QHash<int, QByteArray> LazyRowsModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roleNames.size(); ++i)
        names.insert(Qt::UserRole + i, m_roleNames[i]);
    return names;
}

// Finds the source, and the index in it, behind a view row at the current step of setSource().
// Rows below m_cut keep their own index; from m_cut on, only staying rows are present, starting
// with number m_cutStay. If old rows 2 and 3 of 5 have been removed, m_cut and m_cutStay are both
// 2, and view row 2 reads m_stayOld[2], which is old row 4.
std::pair<const RowSource *, int> LazyRowsModel::origin(int row) const
{
    switch (m_phase) {
    case Phase::Steady:
        return {m_source.get(), row};
    case Phase::Removing:
        return {m_previous.get(), row < m_cut ? row : m_stayOld[std::size_t(m_cutStay + row - m_cut)]};
    case Phase::Changing:
        return {m_source.get(), m_stayNew[std::size_t(row)]};
    case Phase::Inserting:
        return {m_source.get(), row < m_cut ? row : m_stayNew[std::size_t(m_cutStay + row - m_cut)]};
    }
    return {nullptr, 0};
}

const QVariantList &LazyRowsModel::valuesAt(int row) const
{
    const auto found = m_memo.find(row);
    if (found != m_memo.end())
        return found->second;
    // Clearing invalidates references returned earlier, so a caller must take its value before
    // asking for another row.
    if (m_memo.size() >= kMemoLimit)
        m_memo.clear();
    const auto [source, at] = origin(row);
    ++m_made;
    return m_memo.emplace(row, source->values(at)).first->second;
}

QVariant LazyRowsModel::data(const QModelIndex &index, int role) const
{
    const int k = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariantList &values = valuesAt(index.row());
    return k >= 0 && k < values.size() ? values.at(k) : QVariant();
}

QVariant LazyRowsModel::get(int row, const QByteArray &role) const
{
    if (row < 0 || row >= count())
        return {};
    return data(index(row), Qt::UserRole + int(m_roleNames.indexOf(role)));
}

namespace {
// Matches old[from, to) with now[at, end) in order, walking both: where they differ, the
// next few rows of each are looked through for the other's row (rows that came, or rows
// that went). It stands only where matching by key would find the same: no row that came
// is among the old ones, none that went among the new (else it is a move, or a repeated
// id). False when that fails, or the walk finds nothing or meets too many differences.
bool walkMiddle(const std::vector<qint64> &old, int from, int to, const std::vector<qint64> &now, int at, int end,
                std::vector<int> &stayOld, std::vector<int> &stayNew)
{
    constexpr int kLookAhead = 32;
    constexpr int kMostDifferences = 256;
    QSet<qint64> came, went;
    int i = from, j = at;
    while (i < to && j < end) {
        if (old[std::size_t(i)] == now[std::size_t(j)]) {
            stayOld.push_back(i++);
            stayNew.push_back(j++);
            continue;
        }
        if (came.size() + went.size() > kMostDifferences)
            return false;
        bool found = false;
        for (int k = 1; k <= kLookAhead && !found; ++k) {
            if (j + k < end && now[std::size_t(j + k)] == old[std::size_t(i)]) {
                for (; k > 0; --k)
                    came.insert(now[std::size_t(j++)]);
                found = true;
            } else if (i + k < to && old[std::size_t(i + k)] == now[std::size_t(j)]) {
                for (; k > 0; --k)
                    went.insert(old[std::size_t(i++)]);
                found = true;
            }
        }
        if (!found)
            return false;
    }
    if (to - i + end - j + came.size() + went.size() > kMostDifferences)
        return false;
    for (; i < to; ++i)
        went.insert(old[std::size_t(i)]);
    for (; j < end; ++j)
        came.insert(now[std::size_t(j)]);
    if (came.isEmpty() && went.isEmpty())
        return true;
    for (int k = from; k < to; ++k) {
        if (came.contains(old[std::size_t(k)]))
            return false;
    }
    for (int k = at; k < end; ++k) {
        if (went.contains(now[std::size_t(k)]))
            return false;
    }
    return true;
}
} // namespace

std::vector<int> RowSource::changedRows(const RowSource &previous, const std::vector<int> &rows,
                                        const std::vector<int> &before) const
{
    std::vector<int> out;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (!sameAs(rows[k], previous, before[k]))
            out.push_back(int(k));
    }
    return out;
}

namespace {
// Announces each run of consecutive rows among `changed` (ascending).
void announceRuns(const std::vector<int> &changed, const std::function<void(int, int)> &announce)
{
    for (std::size_t k = 0; k < changed.size();) {
        std::size_t end = k;
        while (end + 1 < changed.size() && changed[end + 1] == changed[end] + 1)
            ++end;
        announce(changed[k], changed[end]);
        k = end + 1;
    }
}
} // namespace

void LazyRowsModel::setSource(std::shared_ptr<const RowSource> next)
{
    const int n = m_count;
    const int m = next ? next->count() : 0;
    std::vector<qint64> ids(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i)
        ids[std::size_t(i)] = next->id(i);

    auto finish = [&] {
        m_phase = Phase::Steady;
        m_ids = std::move(ids);
        m_previous.reset();
        m_stayOld = {};
        m_stayNew = {};
        forget();
        if (n != m)
            emit countChanged();
    };

    // Nothing to match (a page's first fill, 100,000 lessons): every row arrives.
    if (n == 0) {
        if (m > 0)
            beginInsertRows({}, 0, m - 1);
        m_source = std::move(next);
        m_count = m;
        forget();
        if (m > 0)
            endInsertRows();
        return finish();
    }

    // The same rows in the same order (a lesson held, a name changed): only values move.
    if (ids == m_ids) {
        m_previous = std::exchange(m_source, std::move(next));
        forget();
        if (m_previous) {
            std::vector<int> all(std::size_t(m), 0);
            std::iota(all.begin(), all.end(), 0);
            announceRuns(m_source->changedRows(*m_previous, all, all), [this](int first, int last) { emit dataChanged(index(first), index(last)); });
        }
        return finish();
    }

    // Rows that stay: a common head and tail, then the middle matched by key.
    int head = 0;
    while (head < n && head < m && m_ids[std::size_t(head)] == ids[std::size_t(head)])
        ++head;
    int tail = 0;
    while (tail < n - head && tail < m - head
           && m_ids[std::size_t(n - 1 - tail)] == ids[std::size_t(m - 1 - tail)])
        ++tail;
    std::vector<int> stayOld, stayNew;
    stayOld.reserve(std::size_t(std::min(n, m)));
    stayNew.reserve(std::size_t(std::min(n, m)));
    for (int i = 0; i < head; ++i) {
        stayOld.push_back(i);
        stayNew.push_back(i);
    }
    // A few rows come or go and the others keep their order (a lesson added, a series,
    // a deletion): matched in one walk with a short look-ahead. Anything else (a new
    // order, many rows at once) is matched by key below.
    if (!walkMiddle(m_ids, head, n - tail, ids, head, m - tail, stayOld, stayNew)) {
        stayOld.resize(std::size_t(head));
        stayNew.resize(std::size_t(head));
        const std::vector<Key> newKeys = keysOf(ids, head, m - tail);
        QHash<Key, int> target;
        target.reserve(qsizetype(newKeys.size()));
        for (std::size_t i = 0; i < newKeys.size(); ++i)
            target.insert(newKeys[i], head + int(i));
        const std::vector<Key> oldKeys = keysOf(m_ids, head, n - tail);
        int last = -1;
        for (std::size_t i = 0; i < oldKeys.size(); ++i) {
            const auto it = target.constFind(oldKeys[i]);
            if (it == target.cend())
                continue;
            if (*it < last) {
                // A new order of the rows that stay: views start afresh.
                beginResetModel();
                m_source = std::move(next);
                m_count = m;
                forget();
                endResetModel();
                return finish();
            }
            last = *it;
            stayOld.push_back(head + int(i));
            stayNew.push_back(*it);
        }
    }
    for (int i = n - tail; i < n; ++i) {
        stayOld.push_back(i);
        stayNew.push_back(i + m - n);
    }
    m_stayOld = std::move(stayOld);
    m_stayNew = std::move(stayNew);
    const int stay = int(m_stayOld.size());

    // Rows that leave, in runs from the end, read from the old source until they go.
    m_previous = std::exchange(m_source, nullptr);
    m_phase = Phase::Removing;
    m_cut = n;
    m_cutStay = stay;
    for (int i = n - 1, k = stay - 1; i >= 0;) {
        if (k >= 0 && m_stayOld[std::size_t(k)] == i) {
            --i;
            --k;
            continue;
        }
        const int end = i;
        while (i >= 0 && !(k >= 0 && m_stayOld[std::size_t(k)] == i))
            --i;
        m_cut = end + 1;
        m_cutStay = k + 1;
        forget();
        beginRemoveRows({}, i + 1, end);
        m_cut = i + 1;
        m_count -= end - i;
        forget();
        endRemoveRows();
    }

    // The rows that stay now read from the new source; those that differ are announced.
    m_source = std::move(next);
    m_phase = Phase::Changing;
    forget();
    // (While changing, the staying rows are the model's first rows, in order.)
    announceRuns(m_source->changedRows(*m_previous, m_stayNew, m_stayOld), [this](int first, int last) { emit dataChanged(index(first), index(last)); });

    // Rows that come, in runs, walking the new order.
    m_phase = Phase::Inserting;
    m_cut = 0;
    m_cutStay = 0;
    for (int j = 0, k = 0; j < m;) {
        if (k < stay && m_stayNew[std::size_t(k)] == j) {
            ++j;
            ++k;
            continue;
        }
        int end = j;
        while (end < m && !(k < stay && m_stayNew[std::size_t(k)] == end))
            ++end;
        m_cut = j;
        m_cutStay = k;
        forget();
        beginInsertRows({}, j, end - 1);
        m_cut = end;
        m_count += end - j;
        forget();
        endInsertRows();
        j = end;
    }
    finish();
}
