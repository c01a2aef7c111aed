import QtQuick
import QtQuick.Controls.Basic as C
import Kavri
import Kavri.Core

// The Students page (`s-page`): head, search, sort, tag filter, the cards or an empty
// state, and the editor and import dialogs over the whole window.
PageFrame {
    id: page
    objectName: "studentsPage"
    pad: Theme.pagePad
    maxWidth: Theme.pageMaxWidth

    StudentsPageModel {
        id: students
        objectName: "studentsModel"
        app: App
    }

    // `s-head`
    PageHead {
        title: students.texts.title
        count: students.total
        Btn {
            objectName: "importButton"
            variant: "ghost"
            text: students.texts.importSign
            Accessible.name: students.texts.importName
            C.ToolTip.visible: hovered
            C.ToolTip.text: students.texts.importName
            C.ToolTip.delay: 500
            onClicked: students.openImport()
        }
        Btn {
            objectName: "newStudentButton"
            variant: "primary"
            text: students.texts.newStudent
            onClicked: students.createStudent()
        }
    }

    // `s-search`
    SearchBox {
        placeholder: students.texts.searchHint
        text: students.search
        onEdited: (text) => students.search = text
        Component.onCompleted: focusField()
    }
    Item { width: 1; height: 16 }

    // `s-controls` with `s-sort`
    Flow {
        width: parent.width
        spacing: 16
        bottomPadding: 12
        Row {
            spacing: 6
            Accessible.role: Accessible.Grouping
            Accessible.name: students.texts.sorting
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: students.texts.sort
                font.pixelSize: Theme.compactLayout ? Theme.fontPage : Theme.chipFont
                color: Theme.mutedGrey
            }
            Repeater {
                model: [{ key: "name", label: students.texts.sortName }, { key: "balance", label: students.texts.sortBalance },
                        { key: "lessons", label: students.texts.sortLessons }]
                Chip {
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
        Accessible.role: Accessible.Grouping
        Accessible.name: students.texts.tagFilter
        width: parent.width
        visible: students.tags.length > 0
        spacing: 6
        bottomPadding: 16
        Chip {
            objectName: "tagAll"
            kind: "tag"
            text: students.texts.allTags
            on: !students.tagFilterSet
            onClicked: students.clearTagFilter()
        }
        Repeater {
            model: students.tags
            Chip {
                required property string modelData
                kind: "tag"
                text: modelData
                on: students.tagFilterSet && students.tagFilter === modelData
                onClicked: students.setTagFilter(modelData)
            }
        }
    }

    // `s-empty`
    EmptyState {
        objectName: "emptyState"
        visible: students.nothingFound
        icon: students.noStudents ? students.texts.emptyIcon : students.texts.notFoundIcon
        title: students.noStudents ? students.texts.emptyTitle : students.texts.notFoundTitle
        text: students.noStudents ? students.texts.emptyText
                                  : students.texts.notFoundText
        showActions: students.noStudents
        Btn {
            objectName: "addFirstButton"
            variant: "primary"
            text: students.texts.addFirst
            onClicked: students.createStudent()
        }
        Btn {
            objectName: "importFirstButton"
            variant: "ghost"
            text: students.texts.importFirst
            onClicked: students.openImport()
        }
    }

    // `s-list`: the cards, made only while in view.
    model: students.cards
    delegate: StudentCard {
        x: page.columnX
        width: page.columnWidth
        balanceUnit: students.texts.balanceUnit
        onOpened: (id) => students.openEditor(id)
    }

    DialogLoader {
        objectName: "editorLoader"
        active: students.editorOpen
        sourceComponent: StudentEditor { model: students }
    }
    DialogLoader {
        objectName: "importLoader"
        active: students.importShown
        sourceComponent: ImportDialog {
            app: App
            onClosed: students.closeImport()
        }
    }
}
