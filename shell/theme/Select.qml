import QtQuick
import QtQuick.Controls.Basic as C
import QtQuick.Templates as T
import Kavri
import Kavri.Core

// A drop-down in the field look. Entries are strings, or objects named by `textRole`
// ({value, label}); an object with `section: true` is a title drawn between the choices,
// not a choice itself. The list opens under the field, or above it where the window has
// more room there, and scrolls past `maxPopupHeight`.
C.ComboBox {
    id: select

    // In a dialog the field is transparent with radius 10, as the dialog's text fields.
    property bool inModal: false
    property int maxPopupHeight: 320
    // A narrow field still opens a list wide enough to read its names.
    property int minPopupWidth: 240
    // Every entry is one line high: the list's height follows from the count alone, known
    // before any row exists (a list measured by its rows has none while it is closed, so
    // it would open as an empty strip).
    readonly property real entryHeight: Math.ceil(metrics.height) + 16

    FontMetrics { id: metrics; font: select.font }

    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontField
    leftPadding: Theme.compactLayout ? 12 : 14
    rightPadding: 32
    topPadding: 10
    bottomPadding: 10
    implicitHeight: Math.max(Theme.controlMinHeight, contentItem.implicitHeight + topPadding + bottomPadding)

    // What it chooses ("Кабинет"): read with the current value, "Кабинет: Зал 1".
    property string label: ""
    // An entry that already says what is chosen ("Кто: ученик или группа") is read as it is.
    readonly property string spokenValue: Speech.say(displayText)
    Accessible.name: label === "" || spokenValue.startsWith(label) ? spokenValue : label + ": " + spokenValue

    function entryText(data) {
        if (data === null || data === undefined)
            return ""
        if (typeof data !== "object")
            return String(data)
        const t = data[select.textRole || "text"]
        return t === undefined ? "" : String(t)
    }

    // Down, Enter and Space open the list (a closed list does not change its choice under
    // the arrows); in the open list the arrows walk over the choices, passing section
    // titles. Enter opens on its release, as Space does: the list takes the release of an
    // Enter as a choice.
    property bool _openOnRelease: false
    // `entries`: the model read once per key (a long list crosses into script whole).
    function _isSection(entries, i) {
        const d = entries && entries.length !== undefined ? entries[i] : undefined
        return d !== null && typeof d === "object" && d.section === true
    }
    Keys.onPressed: (event) => {
        if (event.modifiers & ~Qt.KeypadModifier)
            return
        if (popup.visible) {
            if (event.key !== Qt.Key_Down && event.key !== Qt.Key_Up)
                return
            const step = event.key === Qt.Key_Down ? 1 : -1
            const entries = select.model
            let i = highlightedIndex + step
            while (i >= 0 && i < count && _isSection(entries, i))
                i += step
            for (let n = 0; i >= 0 && i < count && highlightedIndex !== i && n < count; ++n) {
                if (step > 0)
                    incrementCurrentIndex()
                else
                    decrementCurrentIndex()
            }
            event.accepted = true
        } else if (event.key === Qt.Key_Down) {
            popup.open()
            event.accepted = true
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            _openOnRelease = true
            event.accepted = true
        }
    }
    Keys.onReleased: (event) => {
        if (_openOnRelease && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
            _openOnRelease = false
            popup.open()
            event.accepted = true
        }
    }

    opacity: enabled ? 1 : 0.6
    HoverHandler { id: hover; cursorShape: select.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }
    C.ToolTip.visible: hover.hovered && shown.truncated && !popup.visible
    C.ToolTip.text: displayText
    C.ToolTip.delay: 500

    contentItem: PlainText {
        id: shown
        text: select.displayText
        font: select.font
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: PlainText {
        x: select.width - width - 12
        y: (select.height - height) / 2
        text: "▾"
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontField
        color: Theme.textSub
    }
    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: (select.inModal ? 10 : Theme.radiusSm) + 3
            color: Theme.focusRing
            visible: select.visualFocus || select.activeFocus
        }
        Rectangle {
            anchors.fill: parent
            radius: select.inModal ? 10 : Theme.radiusSm
            color: select.inModal ? "transparent" : Theme.bgElevated
            border.width: 1
            border.color: select.activeFocus || select.popup.visible ? Theme.accent : Theme.border
        }
    }
    delegate: T.ItemDelegate {
        id: entry
        required property int index
        required property var modelData
        readonly property bool section: modelData !== null && typeof modelData === "object"
                                        && modelData.section === true
        width: ListView.view ? ListView.view.width : select.width
        height: select.entryHeight
        padding: 8
        leftPadding: section ? 10 : (select.textRole === "text" ? 20 : 14)
        enabled: !section
        highlighted: select.highlightedIndex === index && !section
        hoverEnabled: true
        Accessible.name: Speech.say(text)
        Accessible.ignored: section
        Accessible.onPressAction: entry.clicked()
        text: select.entryText(modelData)

        HoverHandler { cursorShape: entry.section ? Qt.ArrowCursor : Qt.PointingHandCursor }
        contentItem: PlainText {
            text: entry.text
            font.family: select.font.family
            font.pixelSize: select.font.pixelSize
            font.weight: entry.section ? Font.DemiBold : (select.currentIndex === entry.index ? Font.DemiBold : Font.Normal)
            color: entry.section ? Theme.textSub : Theme.text
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: entry.highlighted || (entry.hovered && !entry.section) ? Theme.bgSubtle : Theme.bgElevated
        }
    }
    popup: T.Popup {
        id: drop
        // Where the window has no room below the field, the list opens above it.
        property bool above: false
        readonly property real listHeight: Math.min(select.count * select.entryHeight + topPadding + bottomPadding,
                                                    select.maxPopupHeight)
        y: above ? -height - 2 : select.height + 2
        width: Math.max(select.width, Math.min(select.minPopupWidth, select.Window.width - leftMargin - rightMargin))
        height: listHeight
        padding: 1
        topMargin: 8
        bottomMargin: 8
        leftMargin: 8
        rightMargin: 8

        onAboutToShow: {
            const win = select.Window.window
            if (!win) {
                above = false
                return
            }
            const top = select.mapToItem(null, 0, 0).y
            const below = win.height - top - select.height - 2 - bottomMargin
            const over = top - 2 - topMargin
            above = below < listHeight && over > below
            list.positionViewAtIndex(Math.max(0, select.currentIndex), ListView.Contain)
        }

        contentItem: ListView {
            id: list
            clip: true
            model: select.delegateModel
            currentIndex: select.highlightedIndex
            boundsBehavior: Flickable.StopAtBounds
            highlightMoveDuration: 0
            C.ScrollBar.vertical: ScrollBar {}
        }
        background: Rectangle {
            color: Theme.bgElevated
            border.width: 1
            border.color: Theme.border
            radius: Theme.radiusSm
        }
    }
}
