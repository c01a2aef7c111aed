import QtQuick
import QtTest
import Kavri
import Kavri.Core
import Kavri.Test

Item {
    id: root
    width: 500
    height: 800

    // One shell for the file: it outlives every layout made from it, as in the program.
    ShellModel { id: shellModel; app: App }
    Component { id: layoutComponent; CompactLayout { anchors.fill: parent } }

    TestCase {
        name: "CompactLayout"
        when: windowShown

        function init() {
            Bench.reset(500)
            const today = new Date().toISOString().slice(0, 10)
            Bench.signInWith('{"students":[{"id":1,"balance":-1},{"id":2,"balance":3}],'
                             + '"lessons":[{"id":3,"date":"' + today + '","status":"cancelled"}],"version":1}')
        }

        function makeLayout() {
            const shell = shellModel
            const layout = createTemporaryObject(layoutComponent, root, { shell: shell })
            waitForRendering(layout)
            return layout
        }

        function test_homeBadgeAndPanels() {
            const layout = makeLayout()
            compare(App.root.compact, true)
            tryCompare(findChild(layout, "greetingCount"), "text", "у вас 1 уроков сегодня")
            compare(findChild(layout, "totalBalance").text, "2")
            const badge = findChild(layout, "badge")
            verify(badge.visible)

            mouseClick(findChild(layout, "bell"))
            verify(findChild(layout, "compactPanel").visible)
            mouseClick(findChild(layout, "profile"))
            verify(findChild(layout, "compactPanel").visible, "opening one panel closes the other")
            compare(layout.panel, "profile")

            mouseClick(findChild(layout, "tab-students"))
            compare(App.root.page, "students")
            compare(layout.panel, "profile", "a tab press leaves the panel open")
            verify(findChild(layout, "compactSearch").visible)
        }

        // The home offers only what the menu does: a teacher sees no leads nor finance.
        function test_teacherHomeLeadsNeitherToLeadsNorToFinance() {
            const owner = makeLayout()
            for (const name of ["tile-лиды", "financeButton", "action-finance", "tile-ученики", "action-students"])
                verify(findChild(owner, name).visible, name)
            owner.destroy()

            Bench.reset(500)
            Bench.signInWith('{"role":"teacher","students":[],"leads":[{"id":1,"name":"Ира"}],"version":1}')
            const layout = makeLayout()
            for (const name of ["tile-лиды", "financeButton", "action-finance"])
                verify(!findChild(layout, name).visible, name)
            for (const name of ["tile-ученики", "tile-сегодня", "tile-переносы", "action-students", "action-journal"])
                verify(findChild(layout, name).visible, name)
        }

        function test_menuPage() {
            const layout = makeLayout()
            mouseClick(findChild(layout, "tab-more"))
            waitForRendering(layout)
            compare(App.root.page, "more")
            tryVerify(() => findChild(layout, "menu-teachers") !== null)
            mouseClick(findChild(layout, "menu-teachers"))
            compare(App.root.page, "teachers")
        }
    }
}
