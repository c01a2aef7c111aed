#pragma once
// The week calendar page: the week offset and the room filter (page state only), and the
// week they pick out of the current document, as the grid draws it.

#include "records/calendar/calendar.h"
#include "records/calendar/calendartexts.h"
#include "shell/kit/pagemodel.h"
#include "shell/kit/rowsmodel.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class CalendarPageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    // Weeks from the current one; no limit either way.
    Q_PROPERTY(int weekOffset READ weekOffset WRITE setWeekOffset NOTIFY filterChanged)
    // 0 all rooms, -1 lessons without a room, else a room's id.
    Q_PROPERTY(qint64 roomFilter READ roomFilter WRITE setRoomFilter NOTIFY filterChanged)
    // The selector's entries and the one chosen (-1 when the chosen room is gone).
    Q_PROPERTY(QStringList roomOptions READ roomOptions NOTIFY viewChanged)
    Q_PROPERTY(int roomIndex READ roomIndex WRITE setRoomIndex NOTIFY viewChanged)
    // Seven maps {head, date, today}, Monday first.
    Q_PROPERTY(QVariantList days READ days NOTIFY viewChanged)
    // Fourteen rows (roles label, cells): cells holds seven lists of event handles, in
    // document order, each read with event(). A row changes only where its events do,
    // and is made only when the grid shows it (a busy week's hour holds hundreds); an
    // event's texts are made only when it is drawn.
    Q_PROPERTY(LazyRowsModel *hours READ hours CONSTANT)
    Q_PROPERTY(calendar::Texts texts READ texts CONSTANT)
public:
    explicit CalendarPageModel(QObject *parent = nullptr);
    calendar::Texts texts() const { return calendar::texts; }

    int weekOffset() const { return m_offset; }
    void setWeekOffset(int offset);
    qint64 roomFilter() const { return m_room; }
    void setRoomFilter(qint64 room);
    QStringList roomOptions() const;
    int roomIndex() const;
    void setRoomIndex(int index);
    QVariantList days() const { return m_days; }
    LazyRowsModel *hours() const { return m_hours; }

    // "← Неделя", "Сегодня", "Неделя →".
    Q_INVOKABLE void previousWeek() { setWeekOffset(m_offset - 1); }
    Q_INVOKABLE void thisWeek() { setWeekOffset(0); }
    Q_INVOKABLE void nextWeek() { setWeekOffset(m_offset + 1); }
    // The event behind a handle of `hours`: {eventId, who, detail, status}; empty for a
    // handle of no current cell.
    Q_INVOKABLE QVariantMap event(qint64 handle) const;

signals:
    void filterChanged();
    void viewChanged();

protected:
    void onDocumentChanged() override
    {
        followDay([this] { rederive(); });
        rederive();
    }

private:
    void rederive();

    int m_offset = 0;
    qint64 m_room = calendar::kAllRooms;
    std::vector<calendar::Option> m_options;
    QVariantList m_days;
    std::shared_ptr<const calendar::Layout> m_layout;
    std::shared_ptr<const schedule::Names> m_names;
    json::Value m_namesFrom[3];   // the students, groups and rooms m_names was read from
    qint64 m_serial = 0;   // of the derivation, in the handles it gives
    LazyRowsModel *m_hours;
};
