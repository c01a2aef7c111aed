import QtQuick
import QtTest
import Kavri
import Kavri.Core
import Kavri.Test

Item {
    id: root
    width: 800
    height: 700

    Component { id: screenComponent; SignInScreen { anchors.fill: parent } }

    TestCase {
        name: "SignInScreen"
        when: windowShown

        function init() { Bench.reset() }

        function find(item, name) { return findChild(item, name) }

        function test_columnWidthAndInnerSpacing() {
            const screen = createTemporaryObject(screenComponent, root)
            waitForRendering(screen)
            const column = find(screen, "signInColumn")
            compare(column.width, 420)
            const login = find(screen, "loginField")
            const at = login.mapToItem(column, 0, 0)
            compare(at.x, 24)
            compare(login.width, 420 - 48)
            compare(column.mapToItem(screen, 0, 0).y, 40)
        }

        function test_modesKeepValuesAndRegisterChecks() {
            const screen = createTemporaryObject(screenComponent, root)
            waitForRendering(screen)
            verify(screen)
            const login = find(screen, "loginField")
            login.forceActiveFocus()
            keyClick(Qt.Key_A); keyClick(Qt.Key_B)
            compare(login.text, "ab")
            keyClick(Qt.Key_Return)
            compare(Bench.sentCount(), 0, "Enter does nothing")

            mouseClick(find(screen, "modeRegister"))
            waitForRendering(screen)
            verify(find(screen, "repeatField").visible)
            verify(find(screen, "consent").visible)
            compare(find(screen, "loginField").text, "ab", "values survive a change of mode")

            mouseClick(find(screen, "registerButton"))
            const error = find(screen, "errorLine")
            verify(error.visible)
            compare(error.text, "Подтвердите согласие с офертой")
            compare(Bench.sentCount(), 0)

            mouseClick(find(screen, "modeLogin"))
            verify(find(screen, "errorLine").visible, "the error line stays across modes")
            verify(!find(screen, "repeatField").visible)
        }

        function test_signInShowsTheRefusal() {
            const screen = createTemporaryObject(screenComponent, root)
            waitForRendering(screen)
            mouseClick(find(screen, "signInButton"))
            compare(Bench.lastPath(), "/api/login")
            Bench.answer('{"error":"Неверный логин или пароль"}', 401)
            tryCompare(find(screen, "errorLine"), "text", "Неверный логин или пароль")
            // Buttons are never disabled: a second press sends again.
            mouseClick(find(screen, "signInButton"))
            compare(Bench.sentCount(), 2)
            Bench.answer('{"token":"T"}')
            compare(Bench.lastPath(), "/api/v2/data", "success hands the token on and the document loads")
        }

        function test_forgotFlow() {
            const screen = createTemporaryObject(screenComponent, root)
            waitForRendering(screen)
            mouseClick(find(screen, "forgotLink"))
            waitForRendering(screen)
            verify(find(screen, "codeField").visible)
            verify(!find(screen, "passwordField").visible)
            mouseClick(find(screen, "requestCodeButton"))
            compare(Bench.lastPath(), "/api/forgot")
            Bench.answer('{"msg":"Код отправлен."}')
            tryCompare(find(screen, "successLine"), "text", "Код отправлен. Проверьте почту (и папку Спам)")
            verify(find(screen, "signInButton").visible, "back in login mode")
        }
    }
}
