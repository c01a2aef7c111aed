#pragma once
// The Rooms page: the rooms of the current document, the name being typed, add and remove.

#include "records/rooms/rooms.h"
#include "records/rooms/roomstexts.h"
#include "shell/kit/pagemodel.h"
#include "shell/kit/rowsmodel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

class RoomsPageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(RowsModel *rooms READ rooms CONSTANT)
    Q_PROPERTY(bool noRooms READ noRooms NOTIFY noRoomsChanged)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(rooms::Texts texts READ texts CONSTANT)
public:
    explicit RoomsPageModel(QObject *parent = nullptr);
    rooms::Texts texts() const { return rooms::texts; }

    QString name() const { return m_name; }
    void setName(const QString &name);
    RowsModel *rooms() const { return m_rooms; }
    bool noRooms() const { return m_rooms->count() == 0; }
    QString emptyText() const { return rooms::emptyListText(); }

    // "Добавить": a blank name adds nothing and stays; otherwise the field empties once
    // the save has ended.
    Q_INVOKABLE void add();
    // "Удалить": at once, without a question.
    Q_INVOKABLE void remove(qint64 roomId);

signals:
    void nameChanged();
    void noRoomsChanged();

protected:
    void onDocumentChanged() override;

private:
    QString m_name;
    RowsModel *m_rooms;
};
