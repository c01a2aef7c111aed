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
        title: "Ученики"
        count: students.total
        Btn {
            objectName: "importButton"
            variant: "ghost"
            text: "📥"
            Accessible.name: "Импорт из Excel"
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

    // `s-search`
    SearchBox {
        placeholder: "Имя, теги, заметка, баланс..."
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
            Accessible.name: "Сортировка"
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Сорт:"
                font.pixelSize: Theme.compactLayout ? Theme.fontPage : Theme.chipFont
                color: Theme.mutedGrey
            }
            Repeater {
                model: [{ key: "name", label: "Имя" }, { key: "balance", label: "Баланс" },
                        { key: "lessons", label: "Уроки" }]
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
        Accessible.name: "Фильтр по тегу"
        width: parent.width
        visible: students.tags.length > 0
        spacing: 6
        bottomPadding: 16
        Chip {
            objectName: "tagAll"
            kind: "tag"
            text: "Все"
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
        icon: students.noStudents ? "👥" : "🔍"
        title: students.noStudents ? "Пока никого нет" : "Никого не нашли"
        text: students.noStudents ? "Добавьте первого ученика или импортируйте из Excel"
                                  : "Попробуйте другой запрос"
        showActions: students.noStudents
        Btn {
            objectName: "addFirstButton"
            variant: "primary"
            text: "+ Добавить ученика"
            onClicked: students.createStudent()
        }
        Btn {
            objectName: "importFirstButton"
            variant: "ghost"
            text: "📥 Импорт из Excel"
            onClicked: students.openImport()
        }
    }

    // `s-list`: the cards, made only while in view.
    model: students.cards
    delegate: StudentCard {
        x: page.columnX
        width: page.columnWidth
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
