import QtQuick
import QtQuick.Controls.Basic as C
import QtQuick.Templates as T
import Kavri
import Kavri.Core

// A month of days to choose one from, under the field that opened it. `date` (YYYY-MM-DD)
// is marked and gives the month shown first; the arrows go a month back or forth. The
// choice comes out as `picked(year, month, day)`, month from 1; what it means is the
// caller's affair.
T.Popup {
    id: picker

    property string date: ""
    signal picked(int year, int month, int day)

    // The month on show: year and month from 0, as the grid counts.
    property int shownYear: 2000
    property int shownMonth: 0
    readonly property int dateYear: Number(date.slice(0, 4))
    readonly property int dateMonth: Number(date.slice(5, 7)) - 1
    readonly property int dateDay: Number(date.slice(8, 10))
    readonly property var russian: Qt.locale("ru_RU")

    function step(months) {
        const m = shownYear * 12 + shownMonth + months
        shownYear = Math.floor(m / 12)
        shownMonth = m % 12
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 12
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
    onAboutToShow: {
        shownYear = dateYear > 0 ? dateYear : new Date().getFullYear()
        shownMonth = dateMonth >= 0 && dateMonth < 12 ? dateMonth : new Date().getMonth()
    }

    background: Rectangle {
        color: Theme.card
        border.width: 1
        border.color: Theme.border
        radius: Theme.radiusSm
    }

    contentItem: Column {
        spacing: 6
        Keys.onLeftPressed: picker.step(-1)
        Keys.onRightPressed: picker.step(1)

        Item {
            width: grid.width
            height: monthTitle.implicitHeight + 8
            IconButton {
                objectName: "datePickerBack"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: "‹"
                tip: Texts.previousMonth
                onClicked: picker.step(-1)
            }
            PlainText {
                id: monthTitle
                objectName: "datePickerMonth"
                anchors.centerIn: parent
                text: picker.russian.standaloneMonthName(picker.shownMonth) + " " + picker.shownYear
                font.pixelSize: Theme.fontControl
                font.bold: true
                color: Theme.text
            }
            IconButton {
                objectName: "datePickerForward"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "›"
                tip: Texts.nextMonth
                onClicked: picker.step(1)
            }
        }

        C.DayOfWeekRow {
            width: grid.width
            locale: picker.russian
            spacing: grid.spacing
            delegate: PlainText {
                required property string shortName
                horizontalAlignment: Text.AlignHCenter
                text: shortName
                font.pixelSize: Theme.fontSmall
                color: Theme.textSub
            }
        }

        C.MonthGrid {
            id: grid
            objectName: "datePickerGrid"
            month: picker.shownMonth
            year: picker.shownYear
            locale: picker.russian
            spacing: 2
            delegate: Rectangle {
                id: cell
                required property var model
                readonly property bool inMonth: model.month === grid.month
                readonly property bool chosen: model.year === picker.dateYear && model.month === picker.dateMonth
                                               && model.day === picker.dateDay
                objectName: inMonth ? "day_" + model.day : ""
                implicitWidth: 34
                implicitHeight: 30
                radius: Theme.radiusSm
                color: chosen ? Theme.accent : dayHover.hovered && inMonth ? Theme.bgSubtle : "transparent"
                border.width: model.today && !chosen ? 1 : 0
                border.color: Theme.accent
                PlainText {
                    anchors.centerIn: parent
                    text: cell.model.day
                    font.pixelSize: Theme.fontSub
                    color: cell.chosen ? Theme.white : cell.inMonth ? Theme.text : Theme.textMuted
                }
                HoverHandler { id: dayHover; cursorShape: Qt.PointingHandCursor }
                TapHandler {
                    onTapped: {
                        picker.picked(cell.model.year, cell.model.month + 1, cell.model.day)
                        picker.close()
                    }
                }
            }
        }
    }
}
