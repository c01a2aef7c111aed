import QtQuick
import QtQuick.Controls
import QtTest
import Kavri
import Kavri.Core
import Kavri.Test

Item {
    id: root
    width: 1200
    height: 800

    // One shell for the file: it outlives every layout made from it, as in the program.
    ShellModel { id: shellModel; app: App }
    Component {
        id: layoutComponent
        DesktopLayout { anchors.fill: parent }
    }

    TestCase {
        name: "DesktopLayout"
        when: windowShown

        function init() {
            Bench.reset()
            Bench.signInWith('{"students":[],"lessons":[],"version":1}')
        }

        function makeLayout() {
            const shell = shellModel
            const layout = createTemporaryObject(layoutComponent, root, { shell: shell })
            waitForRendering(layout)
            return layout
        }

        function test_sidebarGoesToPagesAndCyclesPosition() {
            const layout = makeLayout()
            verify(layout)
            mouseClick(findChild(layout, "nav-students"))
            compare(App.root.page, "students")
            compare(findChild(layout, "pageLoader").status, Loader.Ready)
            // The page left is hidden at once and let go of once the new one is drawn.
            const going = findChild(layout, "pageLoaderGoing")
            verify(!going.visible)
            tryVerify(() => going.item === null, 2000, "the page left is let go of")
            verify(findChild(layout, "pageLoader").item.visible)

            mouseClick(findChild(layout, "navPosButton"))
            compare(App.root.navPos, "right")
            compare(Bench.setting("navPos"), "right")
        }

        function test_sidebarTooltipsAndFooterAtTheBottom() {
            const layout = makeLayout()
            const students = findChild(layout, "nav-students")
            mouseMove(students, 20, students.height / 2)
            tryVerify(() => students.hovered)
            verify(students.ToolTip.visible, "a label that fits still has its tooltip")
            compare(students.ToolTip.text, "Ученики")
            const signOut = findChild(layout, "signOut")
            const pos = findChild(layout, "navPosButton")
            const bottom = pos.mapToItem(layout, 0, pos.height).y
            verify(bottom > layout.height - 16 - 12 - 2 && bottom <= layout.height - 16,
                   "footer pinned to the bottom: " + bottom)
            verify(signOut.mapToItem(layout, 0, 0).y < pos.mapToItem(layout, 0, 0).y)
        }

        function test_barAndOverlay() {
            App.root.setNavPos("bottom")
            const layout = makeLayout()
            App.root.goToPage("reports")
            const more = findChild(layout, "moreButton")
            verify(more.visible)
            verify(!findChild(layout, "morePanel").visible)
            mouseClick(more)
            verify(findChild(layout, "morePanel").visible)
            verify(findChild(layout, "more-reports").on, "the current page is marked in the overlay")
            mouseClick(findChild(layout, "more-groups"))
            compare(App.root.page, "groups")
            verify(!findChild(layout, "morePanel").visible, "choosing an item closes the overlay")
        }

        function test_quickStartDismissAndSteps() {
            const layout = makeLayout()
            const panel = findChild(layout, "quickStart")
            verify(panel.visible)
            compare(findChild(layout, "onboardCount").text, "0 / 3")
            mouseClick(findChild(layout, "onboardButton0"))
            compare(App.root.page, "students")
            // Every page shows the panel above its head.
            const again = findChild(layout, "quickStart")
            verify(again.visible)
            mouseClick(findChild(layout, "onboardClose"))
            compare(Bench.setting("onboard_closed"), "1")
            verify(!again.visible)
        }

        function test_signOutShowsSignIn() {
            const layout = makeLayout()
            mouseClick(findChild(layout, "signOut"))
            compare(App.root.view, "signin")
        }
    }
}
