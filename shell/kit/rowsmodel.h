#pragma once
// A list model of rows identified by id, for the pages' derived lists. A page describes
// its rows once with a role table (role name + how to read it from the page's row
// struct) and hands over each new list whole; the model works out the smallest change a
// view can follow: rows that left are removed, rows that came are inserted, rows whose
// values changed get dataChanged; only a new order of the rows that stay resets it.
//
//     static const RoleTable<Card> kRoles{&Card::id, {
//         {"name", [](const Card &c) { return c.name; }},
//         {"balance", [](const Card &c) { return c.balance; }},
//     }};
//     RowsModel *rows = new RowsModel(kRoles.names(), this);
//     rows->setRows(kRoles.rows(cards));
//
// Repeated ids (a damaged document) are matched by occurrence: the second row with id 7
// in the old list is the second row with id 7 in the new one.
//
// A list too long to make every row of it up front (the whole schedule) is a
// LazyRowsModel over a RowSource instead: it keeps only the ids, makes a row's values when
// a view asks for that row, and asks the source which rows changed.

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class RowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Row {
        qint64 id = 0;
        QVariantList values;   // one per role, in role order
    };

    explicit RowsModel(QList<QByteArray> roleNames, QObject *parent = nullptr);

    void setRows(std::vector<Row> rows);

    int count() const { return int(m_rows.size()); }
    qint64 idAt(int row) const { return m_rows.at(std::size_t(row)).id; }
    // A role's value by name, for views and tests; invalid for a row or role that is not there.
    Q_INVOKABLE QVariant get(int row, const QByteArray &role) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void reset(std::vector<Row> rows);

    QList<QByteArray> m_roleNames;
    std::vector<Row> m_rows;
};

// The roles of a page's rows: each role's name and how to read it from a row struct T.
template <class T>
class RoleTable {
public:
    struct Role {
        QByteArray name;
        std::function<QVariant(const T &)> value;
    };

    RoleTable(std::function<qint64(const T &)> id, std::vector<Role> roles)
        : m_id(std::move(id)), m_roles(std::move(roles)) {}
    RoleTable(qint64 T::*id, std::vector<Role> roles)
        : RoleTable([id](const T &t) { return t.*id; }, std::move(roles)) {}

    QList<QByteArray> names() const
    {
        QList<QByteArray> out;
        for (const Role &r : m_roles)
            out << r.name;
        return out;
    }

    QVariantList values(const T &item) const
    {
        QVariantList out;
        out.reserve(qsizetype(m_roles.size()));
        for (const Role &role : m_roles)
            out << role.value(item);
        return out;
    }

    RowsModel::Row row(const T &item) const
    {
        RowsModel::Row r{m_id(item), {}};
        r.values.reserve(qsizetype(m_roles.size()));
        for (const Role &role : m_roles)
            r.values << role.value(item);
        return r;
    }

    // Any range of T (or of something `get` turns into a T).
    template <class Range, class Get = std::identity>
    std::vector<RowsModel::Row> rows(const Range &items, Get get = {}) const
    {
        std::vector<RowsModel::Row> out;
        for (const auto &item : items)
            out.push_back(row(std::invoke(get, item)));
        return out;
    }

private:
    std::function<qint64(const T &)> m_id;
    std::vector<Role> m_roles;
};

// The rows of a LazyRowsModel: a list that makes each row only when asked for it.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int count() const = 0;
    virtual qint64 id(int row) const = 0;
    // One value per role, in role order.
    virtual QVariantList values(int row) const = 0;
    // Whether `row` reads as row `before` of `previous`, the source this one replaces (the
    // same kind of source); false when unsure. Only rows that may differ are re-announced.
    virtual bool sameAs(int row, const RowSource &previous, int before) const = 0;
    // Of the pairs (rows[k] here, before[k] in `previous`), the k whose row may read
    // differently, ascending. By default sameAs pair by pair; a long list that knows what
    // it shares with the one before answers at once.
    virtual std::vector<int> changedRows(const RowSource &previous, const std::vector<int> &rows,
                                         const std::vector<int> &before) const;
};

// A list model over a RowSource: views get the smallest change, as from RowsModel, while
// only the rows in view are ever made. Its ids are read once per source; values are made
// on demand and memoised until the next change.
class LazyRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit LazyRowsModel(QList<QByteArray> roleNames, QObject *parent = nullptr);
    ~LazyRowsModel() override;

    void setSource(std::shared_ptr<const RowSource> source);

    int count() const { return m_count; }
    qint64 idAt(int row) const { return m_ids.at(std::size_t(row)); }
    // A role's value by name, for views and tests; invalid for a row or role that is not there.
    Q_INVOKABLE QVariant get(int row, const QByteArray &role) const;
    // How many rows have been made since the model was built: what views cost.
    Q_INVOKABLE int rowsMade() const { return m_made; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    // Where a row of the model reads from while a change is being announced step by step.
    enum class Phase { Steady, Removing, Changing, Inserting };
    std::pair<const RowSource *, int> origin(int row) const;
    const QVariantList &valuesAt(int row) const;
    void forget() const { m_memo.clear(); }

    QList<QByteArray> m_roleNames;
    std::shared_ptr<const RowSource> m_source, m_previous;
    std::vector<qint64> m_ids;
    int m_count = 0;

    // The announcement under way: rows below `m_cut` are plain rows of the previous
    // (Removing) or the new (Inserting) source; from `m_cut` on they are the staying rows,
    // from the `m_cutStay`-th, at their positions in the previous or new source.
    Phase m_phase = Phase::Steady;
    int m_cut = 0, m_cutStay = 0;
    std::vector<int> m_stayOld, m_stayNew;

    mutable std::unordered_map<int, QVariantList> m_memo;
    mutable int m_made = 0;
};

// The `List` of a TableSource for rows made in full (a month's report, its transactions):
// only the rows in view become values. T has an `id` and compares with ==.
template <class T>
class VectorRows {
public:
    explicit VectorRows(std::vector<T> rows) : m_rows(std::make_shared<const std::vector<T>>(std::move(rows))) {}

    std::size_t size() const { return m_rows->size(); }
    qint64 id(int row) const { return (*m_rows)[std::size_t(row)].id; }
    const T &row(int row) const { return (*m_rows)[std::size_t(row)]; }
    bool sameAs(int row, const VectorRows &previous, int before) const
    {
        return (*m_rows)[std::size_t(row)] == (*previous.m_rows)[std::size_t(before)];
    }

private:
    std::shared_ptr<const std::vector<T>> m_rows;
};

// A RowSource over a page's own list: `List` has size(), id(row), row(row) giving a T,
// and sameAs(row, const List &previous, before); the role table turns a T into values.
//
//     rows->setSource(std::make_shared<TableSource<Row, Listing>>(kRoles, Listing(doc, old)));
template <class T, class List>
class TableSource : public RowSource {
public:
    TableSource(RoleTable<T> roles, List list) : m_roles(std::move(roles)), m_list(std::move(list)) {}

    const List &list() const { return m_list; }

    int count() const override { return int(m_list.size()); }
    qint64 id(int row) const override { return m_list.id(row); }
    QVariantList values(int row) const override { return m_roles.values(m_list.row(row)); }
    bool sameAs(int row, const RowSource &previous, int before) const override
    {
        const auto *p = dynamic_cast<const TableSource *>(&previous);
        return p && m_list.sameAs(row, p->m_list, before);
    }
    std::vector<int> changedRows(const RowSource &previous, const std::vector<int> &rows,
                                 const std::vector<int> &before) const override
    {
        if constexpr (requires(const List &l, const std::vector<int> &v) { l.changedRows(l, v, v); }) {
            if (const auto *p = dynamic_cast<const TableSource *>(&previous))
                return m_list.changedRows(p->m_list, rows, before);
        }
        return RowSource::changedRows(previous, rows, before);
    }

private:
    RoleTable<T> m_roles;
    List m_list;
};
