import QtQuick
import QtQuick.Controls.Basic as C
import QtQuick.Layouts
import Kavri
import Kavri.Core

// The Students page (`s-page`): header, search, sort, tag filter, the cards or an empty
// state, and the editor and import dialogs over the whole window.
Item {
    id: page
    objectName: "studentsPage"
    implicitHeight: column.implicitHeight + 2 * Theme.sPagePad

    StudentsPageModel {
        id: students
        objectName: "studentsModel"
        app: App
    }

    readonly property var dialogParent: Window.window ? Window.window.contentItem : page
    // The page's scrolling area, handed over by the content container.
    property Flickable scrollArea: null

    Column {
        id: column
        width: Math.min(Theme.sPageMaxWidth, page.width) - 2 * Theme.sPagePad
        x: (page.width - Math.min(Theme.sPageMaxWidth, page.width)) / 2 + Theme.sPagePad
        y: Theme.sPagePad
        spacing: 0

        // `s-head`: the title with the count at the left, the buttons at the right;
        // the buttons go below when the line is too short for both.
        Item {
            id: head
            width: parent.width
            readonly property bool wrapped: titleRow.implicitWidth + Theme.sHeadGap + buttons.implicitWidth > width
            height: (wrapped ? titleRow.implicitHeight + Theme.sHeadGap + buttons.implicitHeight
                             : Math.max(titleRow.implicitHeight, buttons.implicitHeight)) + Theme.sHeadBelow
            Row {
                id: titleRow
                y: head.wrapped ? 0 : (Math.max(implicitHeight, buttons.implicitHeight) - implicitHeight) / 2
                spacing: 8
                H1 {
                    id: title
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Ученики"
                    wrapMode: Text.NoWrap
                }
                // `s-count`
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: count.implicitWidth + 20
                    implicitHeight: count.implicitHeight + 4
                    width: implicitWidth
                    height: implicitHeight
                    radius: 12
                    color: Theme.sCountFill
                    Text {
                        id: count
                        objectName: "studentCount"
                        anchors.centerIn: parent
                        text: students.total
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.compactLayout ? Theme.fontPage : Theme.sCountFont
                        color: Theme.mutedGrey
                    }
                }
            }
            Row {
                id: buttons
                x: head.wrapped ? 0 : head.width - implicitWidth
                y: head.wrapped ? titleRow.implicitHeight + Theme.sHeadGap
                                : (Math.max(titleRow.implicitHeight, implicitHeight) - implicitHeight) / 2
                spacing: 8
                Btn {
                    objectName: "importButton"
                    variant: "ghost"
                    text: "📥"
                    C.ToolTip.visible: hovered
                    C.ToolTip.text: "Импорт из Excel"
                    C.ToolTip.delay: 500
                    onClicked: students.openImport()
                }
                Btn {
                    objectName: "newStudentButton"
                    variant: "primary"
                    text: "+ Новый ученик"
                    onClicked: students.createStudent()
                }
            }
        }

        // `s-search`
        StudentsShadowBox {
            width: parent.width
            height: Theme.sSearchHeight
            fill: Theme.sSearchFill
            radius: Theme.sSearchRadius
            shadowY: 2
            shadowBlur: 10
            shadowColor: Theme.sSearchShadow
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 10
                Text {
                    text: "🔍"
                    opacity: 0.5
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.sSearchIconFont
                }
                Field {
                    id: search
                    objectName: "searchField"
                    Layout.fillWidth: true
                    implicitWidth: 0
                    leftPadding: 0
                    rightPadding: 0
                    font.pixelSize: Theme.sSearchFont
                    placeholderText: "Имя, теги, заметка, баланс..."
                    text: students.search
                    onTextEdited: students.search = text
                    background: null
                    Component.onCompleted: forceActiveFocus()
                }
                // `s-clear`
                Btn {
                    objectName: "clearSearch"
                    visible: students.search !== ""
                    text: "✕"
                    topPadding: 4
                    bottomPadding: 4
                    leftPadding: 8
                    rightPadding: 8
                    textSize: Theme.sClearFont
                    textColor: Theme.mutedGrey
                    background: null
                    onClicked: {
                        students.search = ""
                        search.forceActiveFocus()
                    }
                }
            }
        }
        Item { width: 1; height: 16 }

        // `s-controls` with `s-sort`
        Flow {
            width: parent.width
            spacing: 16
            bottomPadding: 12
            Row {
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Сорт:"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.compactLayout ? Theme.fontPage : Theme.sChipFont
                    color: Theme.mutedGrey
                }
                Repeater {
                    model: [{ key: "name", label: "Имя" }, { key: "balance", label: "Баланс" },
                            { key: "lessons", label: "Уроки" }]
                    StudentChip {
                        required property var modelData
                        objectName: "sort_" + modelData.key
                        text: modelData.label
                        on: students.sortKey === modelData.key
                        onClicked: students.sortKey = modelData.key
                    }
                }
            }
        }

        // `s-tags`
        Flow {
            objectName: "tagRow"
            width: parent.width
            visible: students.tags.length > 0
            spacing: 6
            bottomPadding: 16
            StudentChip {
                objectName: "tagAll"
                kind: "tag"
                text: "Все"
                on: !students.tagFilterSet
                onClicked: students.clearTagFilter()
            }
            Repeater {
                model: students.tags
                StudentChip {
                    required property string modelData
                    kind: "tag"
                    text: modelData
                    on: students.tagFilterSet && students.tagFilter === modelData
                    onClicked: students.setTagFilter(modelData)
                }
            }
        }

        // `s-empty`
        Column {
            objectName: "emptyState"
            width: parent.width
            visible: students.nothingFound
            topPadding: 60
            bottomPadding: 60
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: students.noStudents ? "👥" : "🔍"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.sEmptyIconFont
                bottomPadding: 16
            }
            H3 {
                objectName: "emptyTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: students.noStudents ? "Пока никого нет" : "Никого не нашли"
                bottomPadding: 8
            }
            BodyText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: students.noStudents ? "Добавьте первого ученика или импортируйте из Excel"
                                          : "Попробуйте другой запрос"
                color: Theme.mutedGrey
                bottomPadding: 20
            }
            Flow {
                visible: students.noStudents
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, addFirst.implicitWidth + importFirst.implicitWidth + spacing)
                spacing: 8
                Btn {
                    id: addFirst
                    objectName: "addFirstButton"
                    variant: "primary"
                    text: "+ Добавить ученика"
                    onClicked: students.createStudent()
                }
                Btn {
                    id: importFirst
                    objectName: "importFirstButton"
                    variant: "ghost"
                    text: "📥 Импорт из Excel"
                    onClicked: students.openImport()
                }
            }
        }

        // `s-list`: only the cards in view exist.
        WindowedList {
            objectName: "cardList"
            width: parent.width
            spacing: Theme.sListSpacing
            scrollArea: page.scrollArea
            model: students.cards
            delegate: StudentCard {
                width: ListView.view ? ListView.view.width : implicitWidth
                onOpened: (id) => students.openEditor(id)
            }
        }
    }

    Loader {
        objectName: "editorLoader"
        parent: page.dialogParent
        anchors.fill: parent
        z: 1000
        active: students.editorOpen
        sourceComponent: StudentEditor { model: students }
    }
    Loader {
        objectName: "importLoader"
        parent: page.dialogParent
        anchors.fill: parent
        z: 1000
        active: students.importShown
        sourceComponent: ImportDialog {
            app: App
            onClosed: students.closeImport()
        }
    }
}
