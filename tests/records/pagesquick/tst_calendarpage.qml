import QtQuick
import QtTest
import Kavri
import Kavri.Core
import KavriTest

Rectangle {
    id: root
    width: 1000
    height: 700
    color: Theme.bg

    Component {
        id: pageComponent
        CalendarPage { width: root.width; height: root.height }
    }
    Component {
        id: narrowComponent
        CalendarPage { width: 500; height: root.height }
    }

    TestCase {
        name: "CalendarPage"
        when: windowShown

        // Wednesday 1 January 2025; its week runs from Monday 30 December to Sunday 5 January.
        function init() {
            Theme.compactLayout = false
            Studio.setNow("2025-01-01T12:00:00")
            Studio.setDocument(JSON.stringify(studio()))
        }
        function studio() {
            return {
                rooms: [{ id: 7, name: "Зал 1" }],
                students: [{ id: 1, name: "Анна" }],
                groups: [{ id: 5, name: "Гитара" }],
                lessons: [
                    { id: 10, date: "2025-01-01", time: "10:30", duration: 90, student_id: 1, room_id: 7, status: "done" },
                    { id: 11, date: "2025-01-01", time: "10:05", duration: 60, student_id: 0, group_id: 5, status: "scheduled" },
                    { id: 12, date: "2024-12-30", time: "21:59", duration: 45, student_id: 1, room_id: 7, status: "cancelled" },
                    { id: 13, date: "2024-12-30", time: "07:59", duration: 45, student_id: 1, status: "scheduled" },
                    { id: 14, date: "2025-01-06", time: "09:00", duration: 60, student_id: 99, status: "scheduled" },
                    { id: 15, date: "2024-12-23", time: "08:00", duration: 60, student_id: 1, status: "scheduled" }
                ]
            }
        }
        function cleanup() { Studio.setNow("") }

        function heads(page) {
            const out = []
            for (let i = 0; i < 7; ++i)
                out.push(findChild(page, "calDayHead_" + i).text)
            return out
        }
        function shown(page, id) {
            const ev = findChild(page, "calEvent_" + id)
            return ev !== null && ev.visible
        }
        function texts(page, id) {
            const ev = findChild(page, "calEvent_" + id)
            return [findChild(ev, "calWho").text, findChild(ev, "calSub").text]
        }
        // Picks an entry of a selector through its popup, by keyboard.
        function choose(select, index) {
            mouseClick(select)
            tryVerify(() => select.popup.opened)
            const steps = index - select.highlightedIndex
            for (let i = 0; i < Math.abs(steps); ++i)
                keyClick(steps > 0 ? Qt.Key_Down : Qt.Key_Up)
            keyClick(Qt.Key_Return)
            tryVerify(() => !select.popup.opened)
        }

        function test_weekTodayAndEvents() {
            const page = createTemporaryObject(pageComponent, root)
            const model = findChild(page, "calendarModel")
            tryVerify(() => findChild(page, "calDayHead_6") !== null)
            compare(heads(page), ["Пн 30", "Вт 31", "Ср 1", "Чт 2", "Пт 3", "Сб 4", "Вс 5"])
            for (let i = 0; i < 7; ++i)
                compare(findChild(page, "calDay_" + i).today, i === 2, "day " + i)
            verify(findChild(page, "calCell_2_2").today)
            verify(!findChild(page, "calCell_3_2").today)

            // Placed by the starting hour, in document order within the hour.
            compare(texts(page, 10), ["Анна", "10:30 • 1 ч 30 мин • 🚪 Зал 1"])
            compare(texts(page, 11), ["👥 Гитара", "10:05 • 1 ч"])
            compare(model.hours.get(2, "cells")[2].map(h => model.event(h).eventId), [10, 11])
            verify(findChild(findChild(page, "calCell_2_2"), "calEvent_10") !== null)
            // 21:59 in the last row, cancelled and dimmed; 07:59 nowhere.
            page.positionViewAtEnd()
            tryVerify(() => findChild(page, "calCell_0_13") !== null)
            verify(findChild(findChild(page, "calCell_0_13"), "calEvent_12") !== null)
            compare(findChild(page, "calEvent_12").opacity, Theme.calendar.cancelledOpacity)
            verify(findChild(findChild(page, "calEvent_12"), "calWho").font.strikeout)
            verify(!shown(page, 13))
            page.positionViewAtBeginning()

            // The week moves without a limit and comes back; no column is today elsewhere.
            mouseClick(findChild(page, "nextWeek"))
            tryCompare(findChild(page, "calDayHead_0"), "text", "Пн 6")
            verify(shown(page, 14))
            compare(texts(page, 14)[0], "—")
            verify(!shown(page, 10))
            for (let i = 0; i < 7; ++i)
                verify(!findChild(page, "calDay_" + i).today)
            mouseClick(findChild(page, "thisWeek"))
            tryCompare(findChild(page, "calDayHead_0"), "text", "Пн 30")
            mouseClick(findChild(page, "previousWeek"))
            tryCompare(findChild(page, "calDayHead_0"), "text", "Пн 23")
            verify(shown(page, 15))
            compare(model.weekOffset, -1)

            // A lesson changed where it stands shows what it became; its neighbour stays.
            mouseClick(findChild(page, "thisWeek"))
            tryVerify(() => shown(page, 10))
            const doc = studio()
            doc.lessons[0].time = "10:45"
            doc.students[0].name = "Анна К."
            Studio.setDocument(JSON.stringify(doc))
            tryCompare(findChild(findChild(page, "calEvent_10"), "calSub"), "text", "10:45 • 1 ч 30 мин • 🚪 Зал 1")
            compare(texts(page, 10)[0], "Анна К.")
            compare(texts(page, 11), ["👥 Гитара", "10:05 • 1 ч"])
        }

        // Under the mouse a lesson moves 2 to the right over its small shadow, as drawn.
        function test_eventMovesOnHover() {
            const page = createTemporaryObject(pageComponent, root)
            tryVerify(() => shown(page, 11))
            const ev = findChild(page, "calEvent_11")
            waitForRendering(page)
            const at = ev.mapToItem(root, 0, ev.height / 2)
            const x = Math.ceil(at.x), y = Math.round(at.y)
            const near = (c, want) => Math.abs(c.r - want.r) + Math.abs(c.g - want.g) + Math.abs(c.b - want.b) < 0.15
            // The left bar starts at the event's edge.
            verify(near(grabImage(root).pixel(x + 1, y), Theme.accent), "bar at rest")
            mouseMove(ev, ev.width / 2, ev.height / 2)
            tryVerify(() => {
                const img = grabImage(root)
                return !near(img.pixel(x, y), Theme.accent) && near(img.pixel(x + 3, y), Theme.accent)
            }, 2000, "the bar moved 2 to the right")
            mouseMove(root, 2, 2)
            tryVerify(() => near(grabImage(root).pixel(x + 1, y), Theme.accent), 2000, "back at rest")
        }

        function test_roomFilter() {
            const page = createTemporaryObject(pageComponent, root)
            const select = findChild(page, "roomFilter")
            page.cacheBuffer = 2000   // every hour row made, to look for events anywhere
            compare(select.model, ["Все кабинеты", "Без кабинета", "🚪 Зал 1"])
            tryVerify(() => shown(page, 10) && shown(page, 11) && shown(page, 12))

            choose(select, 1)
            tryVerify(() => !shown(page, 10))
            verify(shown(page, 11))
            verify(!shown(page, 12))

            choose(select, 2)
            tryVerify(() => shown(page, 10))
            verify(shown(page, 12))
            verify(!shown(page, 11))

            // The room goes: it is no longer offered, and its lessons show only under all rooms.
            Studio.setDocument(JSON.stringify({ rooms: [] }))
            compare(select.model, ["Все кабинеты", "Без кабинета"])
            choose(select, 1)
            tryVerify(() => !shown(page, 10))
            verify(shown(page, 11))
            choose(select, 0)
            tryVerify(() => shown(page, 10))
            compare(texts(page, 10)[1], "10:30 • 1 ч 30 мин • 🚪 ")
        }

        function test_narrowGridScrollsSideways() {
            const page = createTemporaryObject(narrowComponent, root)
            tryVerify(() => findChild(page, "calRow_0") !== null)
            verify(page.tableWidth >= Theme.calendar.tableMinWidth)
            // The page itself never scrolls sideways; the grid's rows and head follow the bar.
            verify(findChild(page, "calWrap").width <= page.width)
            const bar = findChild(page, "calSideways")
            verify(bar.visible)
            mouseDrag(bar, 5, bar.height / 2, bar.width, 0)
            tryCompare(page, "scrollX", page.maxScrollX)
            verify(page.maxScrollX > 0)
        }
    }
}
