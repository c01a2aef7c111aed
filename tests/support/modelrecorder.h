#pragma once
// Records what a view would be told by a list model: "insert a-b", "remove a-b",
// "change a-b", "reset".

#include <QAbstractItemModel>
#include <QStringList>

struct Recorder {
    explicit Recorder(QAbstractItemModel *m)
    {
        QObject::connect(m, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int a, int b) {
            log << QStringLiteral("insert %1-%2").arg(a).arg(b);
        });
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int a, int b) {
            log << QStringLiteral("remove %1-%2").arg(a).arg(b);
        });
        QObject::connect(m, &QAbstractItemModel::dataChanged, [this](const QModelIndex &a, const QModelIndex &b) {
            log << QStringLiteral("change %1-%2").arg(a.row()).arg(b.row());
        });
        QObject::connect(m, &QAbstractItemModel::modelReset, [this] { log << QStringLiteral("reset"); });
    }
    QStringList log;
};
