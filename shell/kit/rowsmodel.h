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

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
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
