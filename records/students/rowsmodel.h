#pragma once
// A list model of rows identified by id, for the pages' derived lists. A new list is
// applied as the smallest change a view can follow: rows that left are removed, rows
// that came are inserted, rows whose content changed get dataChanged; only a reorder of
// rows that stay (a new sort) resets the model.

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

class RowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Entry {
        qint64 id = 0;
        int ref = 0;   // where the source keeps the row's data; handed back to Fetch
    };
    // The value of one role (an index into the role names) of the row at `ref`.
    using Fetch = std::function<QVariant(int ref, int role)>;
    // Whether the row with this id shows something else than before.
    using Changed = std::function<bool(qint64 id)>;

    explicit RowsModel(QList<QByteArray> roleNames, QObject *parent = nullptr);

    // Replaces the rows. `fetch` reads the new source; `changed` says which rows that stay
    // have new content (none when not given).
    void setRows(std::vector<Entry> rows, Fetch fetch, const Changed &changed = {});

    int count() const { return int(m_rows.size()); }
    qint64 idAt(int row) const { return m_rows.at(std::size_t(row)).id; }
    Q_INVOKABLE QVariant get(int row, const QByteArray &role) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void reset(std::vector<Entry> rows, Fetch fetch);

    QList<QByteArray> m_roleNames;
    std::vector<Entry> m_rows;
    Fetch m_fetch;
};
