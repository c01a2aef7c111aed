import QtQuick
import QtQuick.Controls.Basic as C
import Kavri
import Kavri.Core

// The Leads page: four counters, the new-lead form behind its button, the six-column
// funnel board and the lead card dialog.
PageFrame {
    id: page
    objectName: "leadsPage"

    LeadsPageModel {
        id: leads
        objectName: "leadsModel"
        app: App
    }

    PageHead { title: leads.texts.title }

    Cards {
        objectName: "leadCards"
        topPadding: 0
        Repeater {
            model: leads.counters
            StatCard {
                required property var modelData
                objectName: "card" + modelData.label
                num: modelData.value
                lbl: modelData.label
            }
        }
    }

    AddRow {
        Btn {
            objectName: "newLeadButton"
            text: leads.texts.newLead
            onClicked: leads.toggleForm()
        }
    }

    // The form: a `row` holding the fields and "Добавить".
    Item {
        width: parent.width
        visible: leads.formOpen
        height: visible ? form.height + 16 : 0
        Surface {
            id: form
            objectName: "leadForm"
            width: parent.width
            height: formLine.implicitHeight + 2 * Theme.rowPadV
            radius: Theme.radius
            Flow {
                id: formLine
                x: Theme.rowPadH
                y: Theme.rowPadV
                width: parent.width - 2 * Theme.rowPadH
                spacing: 8
                Field {
                    id: nameField
                    objectName: "leadName"
                    width: 200
                    placeholderText: leads.texts.nameHint
                    text: leads.name
                    onTextEdited: leads.name = text
                    onAccepted: leads.add()
                }
                Field {
                    objectName: "leadPhone"
                    width: 180
                    placeholderText: leads.texts.phoneHint
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    text: leads.phone
                    onTextEdited: leads.phone = text
                    onAccepted: leads.add()
                }
                Select {
                    objectName: "leadSource"
                    label: leads.texts.source
                    width: 170
                    textRole: "label"
                    valueRole: "value"
                    model: leads.sources
                    currentIndex: indexOfValue(leads.source)
                    onActivated: leads.source = currentValue
                }
                Field {
                    objectName: "leadNote"
                    width: Math.max(200, formLine.width - 200 - 180 - 170 - addButton.implicitWidth - 4 * 8)
                    placeholderText: leads.texts.commentHint
                    text: leads.note
                    onTextEdited: leads.note = text
                    onAccepted: leads.add()
                }
                Btn {
                    id: addButton
                    objectName: "addLeadButton"
                    text: Texts.add
                    onClicked: leads.add()
                }
            }
        }
    }

    // `kanban`: the six columns side by side, scrolling sideways, the scroll bar under them.
    Item {
        width: parent.width
        height: 4 + columns.height + Theme.leadsBoard.scrollBarHeight + 16
        Flickable {
            id: kanban
            objectName: "kanban"
            Accessible.role: Accessible.Pane
            Accessible.name: leads.texts.board
            x: 2
            y: 4
            width: parent.width - 4
            height: columns.height
            contentWidth: columns.width
            contentHeight: columns.height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            C.ScrollBar.horizontal: boardBar

            // Sideways by Shift+wheel (a plain wheel scrolls the page), and by the arrow
            // keys once the board has the focus (Tab reaches it).
            function scrollBy(dx) {
                contentX = Math.max(0, Math.min(contentWidth - width, contentX + dx))
            }
            activeFocusOnTab: true
            Keys.onLeftPressed: scrollBy(-Theme.leadsBoard.keyStep)
            Keys.onRightPressed: scrollBy(Theme.leadsBoard.keyStep)
            WheelHandler {
                acceptedModifiers: Qt.ShiftModifier
                onWheel: (event) => {
                    const d = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x
                    kanban.scrollBy(-d / 120 * Theme.leadsBoard.keyStep)
                }
            }

            Row {
                id: columns
                spacing: Theme.leadsBoard.columnSpacing
                // As in a flex row, every column is as high as the highest.
                readonly property real tallest: {
                    let h = Theme.leadsBoard.columnMinHeight
                    for (let i = 0; i < columnRepeater.count; ++i) {
                        const c = columnRepeater.itemAt(i)
                        if (c) h = Math.max(h, c.naturalHeight)
                    }
                    return Math.ceil(h)
                }
                // One column per stage, made once; their titles, counts and cards follow the
                // document without the columns being made anew.
                Repeater {
                    id: columnRepeater
                    model: leads.stages
                    LeadColumn {
                        required property var modelData
                        required property int index
                        objectName: "column_" + modelData.key
                        title: modelData.text
                        count: leads.columns[index].count
                        cards: leads.columnRows(index)
                        emptyText: leads.texts.emptyColumn
                        height: columns.tallest
                        // Long columns scroll inside the window's height.
                        maxBodyHeight: Math.max(Theme.leadsBoard.columnMinHeight, page.height - 200)
                        // Placed from its index, not from where the row has put it yet: the
                        // board's first cards are made before the row lays the columns out.
                        readonly property real placedX: index * (width + columns.spacing)
                        inSight: placedX < kanban.contentX + kanban.width && placedX + width > kanban.contentX
                        onOpened: (id) => leads.openLead(id)
                    }
                }
            }
        }
        FocusRing {
            anchors.fill: kanban
            anchors.margins: -2
            control: kanban
            visible: kanban.activeFocus
        }
        ScrollBar {
            id: boardBar
            x: kanban.x
            y: kanban.y + kanban.height
            width: kanban.width
            height: Theme.leadsBoard.scrollBarHeight
            orientation: Qt.Horizontal
        }
    }

    DialogLoader {
        objectName: "leadDialogLoader"
        active: leads.dialogOpen
        sourceComponent: LeadDialog { model: leads }
    }
}
