import QtQuick
import QtQuick.Controls.Basic as C
import Kavri
import Kavri.Core

// The Groups page: heading, the creation row, and one block per group with its details,
// its actions and, when open, its member panel.
PageFrame {
    id: page
    objectName: "groupsPage"
    spacing: 10

    GroupsPageModel {
        id: groups
        objectName: "groupsModel"
        app: App
    }

    H1 {
        width: parent.width
        text: groups.texts.title
        bottomPadding: spaceBelow
    }
    // What Ctrl+Z and Ctrl+Shift+Z would do, under the title (the page head of other pages holds it).
    UndoPair { bottomPadding: 12 }
    Sub {
        width: parent.width
        text: groups.texts.intro
        bottomPadding: 16
    }

    // `add-row`
    AddRow {
        id: addRow
        visible: !groups.teacherRole
        Field {
            objectName: "groupName"
            readonly property bool addRowField: true
            width: addRow.fieldWidth
            placeholderText: groups.texts.nameHint
            text: groups.newName
            onTextEdited: groups.newName = text
        }
        Select {
            objectName: "newGroupTeacher"
            label: groups.texts.teacher
            width: 220
            model: groups.newGroupTeachers
            currentIndex: groups.newTeacherIndex
            onActivated: (index) => groups.newTeacherIndex = index
        }
        Btn {
            objectName: "createGroupButton"
            text: groups.texts.create
            onClicked: groups.createGroup()
        }
    }

    Sub {
        objectName: "emptyText"
        width: parent.width
        visible: groups.noGroups
        text: groups.texts.empty
    }

    model: groups.groups
    delegate: Surface {
        id: row
        required property var groupId
        required property string name
        required property string members
        required property string tag
        required property bool tagBad
        required property int teacherIndex
        required property var memberList
        required property string topUpText
        required property bool panelOpen

        x: page.columnX
        width: page.columnWidth
        height: block.implicitHeight + 2 * Theme.rowPadV
        // The open panel's suggestions hang over the rows below.
        z: panelOpen ? 1 : 0
        shadow: "sm"
        // Read as one item: name, members and package; its controls and panel inside it.
        Accessible.role: Accessible.ListItem
        Accessible.name: Speech.on ? ScreenReader.joined([row.name, row.members, row.tag]) : ""

        Column {
            id: block
            x: Theme.rowPadH
            y: Theme.rowPadV
            width: row.width - 2 * Theme.rowPadH
            spacing: 12

            Flow {
                width: parent.width
                spacing: 12
                Column {
                    width: Math.max(200, block.width - actions.naturalWidth - 12)
                    readonly property bool readsAsOne: true   // the block's name says it
                    Name { width: parent.width; text: row.name }
                    Sub { width: parent.width; text: row.members }
                    TagRow {
                        width: parent.width
                        topPadding: 6
                        Tag {
                            objectName: "packageTag_" + row.groupId
                            kind: row.tagBad ? "bad" : "ok"
                            text: row.tag
                        }
                    }
                }
                RowActions {
                    id: actions
                    width: Math.min(naturalWidth, block.width)
                    Select {
                        objectName: "groupTeacher_" + row.groupId
                        label: groups.texts.teacher
                        visible: !groups.teacherRole
                        width: 160
                        model: groups.rowTeachers
                        currentIndex: row.teacherIndex
                        onActivated: (index) => groups.assignTeacher(row.groupId, index)
                    }
                    Field {
                        objectName: "topUpAmount_" + row.groupId
                        label: groups.texts.topUpLabel
                        width: 70
                        implicitWidth: 70
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        validator: RegularExpressionValidator { regularExpression: /[-+]?[0-9 ]*([.,][0-9]*)?/ }
                        text: row.topUpText
                        onTextEdited: groups.setTopUpText(row.groupId, text)
                    }
                    Btn {
                        objectName: "topUp_" + row.groupId
                        text: groups.texts.topUp
                        onClicked: groups.topUp(row.groupId)
                    }
                    Btn {
                        objectName: "members_" + row.groupId
                        variant: "ghost"
                        text: row.panelOpen ? groups.texts.done : groups.texts.members
                        onClicked: groups.togglePanel(row.groupId)
                    }
                    Btn {
                        objectName: "deleteGroup_" + row.groupId
                        visible: !groups.teacherRole
                        variant: "ghost"
                        text: Texts.remove
                        onClicked: groups.deleteGroup(row.groupId)
                    }
                }
            }

            // The member panel.
            Column {
                visible: row.panelOpen
                width: parent.width
                Sub { width: parent.width; text: groups.texts.membersNote }
                TagRow {
                    width: parent.width
                    visible: row.memberList.length > 0
                    Repeater {
                        model: row.memberList
                        Tag {
                            id: memberTag
                            required property var modelData
                            kind: "ok"
                            implicitWidth: memberLine.implicitWidth + 20
                            implicitHeight: memberLine.implicitHeight + 6
                            Row {
                                id: memberLine
                                anchors.centerIn: parent
                                spacing: 6
                                PlainText {
                                    text: memberTag.modelData.name
                                    font.pixelSize: Theme.fontTag
                                    font.weight: Font.Medium
                                    color: Theme.ok
                                }
                                PlainText {
                                    objectName: "removeMember_" + memberTag.modelData.studentId
                                    text: "×"
                                    Accessible.role: Accessible.Button
                                    Accessible.name: groups.texts.removeMemberName + memberTag.modelData.name
                                    Accessible.onPressAction: groups.removeMember(row.groupId, memberTag.modelData.studentId)
                                    activeFocusOnTab: true
                                    Keys.onReturnPressed: groups.removeMember(row.groupId, memberTag.modelData.studentId)
                                    Keys.onSpacePressed: groups.removeMember(row.groupId, memberTag.modelData.studentId)
                                    font.bold: true
                                    font.pixelSize: Theme.fontTag
                                    color: Theme.ok
                                    opacity: 0.7
                                    HoverHandler { id: crossHover; cursorShape: Qt.PointingHandCursor }
                                    TapHandler { onTapped: groups.removeMember(row.groupId, memberTag.modelData.studentId) }
                                    C.ToolTip.visible: crossHover.hovered
                                    C.ToolTip.text: groups.texts.removeMember
                                    C.ToolTip.delay: 500
                                }
                            }
                        }
                    }
                }
                Sub {
                    visible: row.memberList.length === 0
                    width: parent.width
                    text: groups.texts.noMembers
                }
                Item { width: 1; height: 10 }
                Field {
                    id: memberSearch
                    objectName: "memberSearch"
                    label: groups.texts.addMember
                    width: Math.min(360, parent.width)
                    placeholderText: groups.texts.addMemberHint
                    text: row.panelOpen ? groups.search : ""
                    // The suggestion Enter adds: the first, or the one walked to with the arrows.
                    property int pick: 0
                    onTextEdited: {
                        groups.search = text
                        pick = 0
                    }
                    Keys.onDownPressed: pick = Math.min(pick + 1, groups.suggestions.length - 1)
                    Keys.onUpPressed: pick = Math.max(pick - 1, 0)
                    onAccepted: {
                        const shown = groups.suggestions
                        if (shown.length > 0)
                            groups.addMember(shown[Math.min(Math.max(pick, 0), shown.length - 1)].studentId)
                    }
                    Component.onCompleted: if (row.panelOpen) forceActiveFocus()

                    // Suggestions, or the word that nobody matched, over what follows.
                    Surface {
                        id: suggestionBox
                        objectName: "suggestions"
                        // Under the field, or over it where the window has no room below.
                        property bool above: false
                        function place() {
                            const win = memberSearch.Window.window
                            if (!win || !visible)
                                return
                            const top = memberSearch.mapToItem(null, 0, 0).y
                            above = top + memberSearch.height + 4 + height > win.height && top - 4 - height >= 0
                        }
                        onHeightChanged: place()
                        onVisibleChanged: place()
                        y: above ? -height - 4 : parent.height + 4
                        width: parent.width
                        z: 10
                        radius: 10
                        shadow: groups.suggestions.length > 0 ? "lg" : ""
                        visible: row.panelOpen && (groups.suggestions.length > 0 || groups.nothingFound !== "")
                        height: list.implicitHeight
                        Column {
                            id: list
                            width: parent.width
                            Repeater {
                                model: row.panelOpen ? groups.suggestions : []
                                Item {
                                    id: suggestion
                                    required property var modelData
                                    required property int index
                                    Accessible.role: Accessible.Button
                                    Accessible.name: groups.texts.addMemberName + suggestion.modelData.name
                                    Accessible.onPressAction: groups.addMember(suggestion.modelData.studentId)
                                    width: list.width
                                    height: entry.implicitHeight
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 10
                                        color: entryHover.hovered || suggestion.index === memberSearch.pick
                                               ? Theme.bgSubtle : "transparent"
                                    }
                                    PlainText {
                                        id: entry
                                        objectName: "suggestion_" + suggestion.modelData.studentId
                                        width: parent.width
                                        topPadding: 10; bottomPadding: 10; leftPadding: 14; rightPadding: 14
                                        text: "➕ " + suggestion.modelData.name
                                        elide: Text.ElideRight
                                    }
                                    HoverHandler { id: entryHover; cursorShape: Qt.PointingHandCursor }
                                    TapHandler { onTapped: groups.addMember(suggestion.modelData.studentId) }
                                }
                            }
                            PlainText {
                                objectName: "nothingFound"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                visible: groups.suggestions.length === 0
                                width: parent.width
                                topPadding: 10; bottomPadding: 10; leftPadding: 14; rightPadding: 14
                                text: groups.nothingFound
                                wrapMode: Text.Wrap
                                color: Theme.textSub
                            }
                        }
                    }
                }
            }
        }
    }
}
