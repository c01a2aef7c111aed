import QtQuick
import QtQuick.Layouts
import Kavri
import Kavri.Core

// The sign-in screen: sign in, register, request a reset code, set a new password.
// Enter in a field does nothing; only the buttons act, and they are never disabled.
Rectangle {
    id: screen
    color: Theme.bg

    SignInModel {
        id: model
        app: App
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: box.height + 80
        boundsBehavior: Flickable.StopAtBounds

        // The column: at most 420 wide with its 24 of inner spacing, 40 above and below.
        Item {
            id: box
            objectName: "signInColumn"
            width: Math.min(420, screen.width)
            height: column.implicitHeight + 48
            x: (screen.width - width) / 2
            y: 40

            ColumnLayout {
                id: column
                x: 24
                y: 24
                width: box.width - 48
                spacing: 0

                H1 {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "🎓 Kavri CRM"
                    Layout.bottomMargin: 8
                }
                Sub {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "CRM для репетиторов"
                }
                Row {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 16
                    spacing: 8
                    Btn {
                        objectName: "modeLogin"
                        // Set once the button is complete: it writes its own state then.
                        property bool made: false
                        Component.onCompleted: made = true
                        Accessible.checkable: made
                        Accessible.checked: made && model.mode === "login"
                        text: "Вход"
                        variant: model.mode === "login" ? "" : "ghost"
                        onClicked: model.mode = "login"
                    }
                    Btn {
                        objectName: "modeRegister"
                        // Set once the button is complete: it writes its own state then.
                        property bool made: false
                        Component.onCompleted: made = true
                        Accessible.checkable: made
                        Accessible.checked: made && model.mode === "register"
                        text: "Регистрация"
                        variant: model.mode === "register" ? "" : "ghost"
                        onClicked: model.mode = "register"
                    }
                }
                PayMsg {
                    objectName: "errorLine"
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    visible: model.errorLine !== ""
                    text: model.errorLine
                    color: Theme.errorFill
                    textColor: Theme.errorText
                    bar: false
                }
                PayMsg {
                    objectName: "successLine"
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    visible: model.successLine !== ""
                    text: model.successLine
                    color: Theme.successFill
                    textColor: Theme.successText
                    bar: false
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 20
                    spacing: 10

                    Field {
                        objectName: "loginField"
                        Layout.fillWidth: true
                        placeholderText: "Логин"
                        text: model.login
                        onTextEdited: model.login = text
                    }
                    Field {
                        objectName: "emailField"
                        Layout.fillWidth: true
                        visible: model.mode !== "login"
                        placeholderText: "Email (для восстановления пароля)"
                        inputMethodHints: Qt.ImhEmailCharactersOnly
                        text: model.email
                        onTextEdited: model.email = text
                    }
                    Field {
                        objectName: "passwordField"
                        Layout.fillWidth: true
                        visible: model.mode !== "forgot"
                        // The sign-in screen's own word; the teacher form's "Пароль" only coincides.
                        placeholderText: "Пароль"
                        echoMode: TextInput.Password
                        text: model.password
                        onTextEdited: model.password = text
                    }
                    Field {
                        objectName: "repeatField"
                        Layout.fillWidth: true
                        visible: model.mode === "register"
                        placeholderText: "Повторите пароль"
                        echoMode: TextInput.Password
                        text: model.repeatPassword
                        onTextEdited: model.repeatPassword = text
                    }
                    CheckBox {
                        objectName: "consent"
                        text: "Я согласен с офертой и политикой конфиденциальности"
                        Layout.fillWidth: true
                        visible: model.mode === "register"
                        checked: model.consent
                        onToggled: model.consent = checked
                        contentItem: PlainText {
                            leftPadding: 26
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            color: Theme.text
                            wrapMode: Text.Wrap
                            textFormat: Text.StyledText
                            linkColor: Theme.accent
                            text: "Я согласен с <a href=\"offer\">офертой</a> и <a href=\"privacy\">политикой конфиденциальности</a>"
                            onLinkActivated: (link) => App.openUrl(link === "offer" ? model.offerUrl() : model.privacyUrl())
                            HoverHandler {
                                cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                            }
                        }
                    }
                }

                // Login.
                Btn {
                    objectName: "signInButton"
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    visible: model.mode === "login"
                    text: "Войти"
                    onClicked: model.signIn()
                }
                Link {
                    objectName: "forgotLink"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 12
                    visible: model.mode === "login"
                    font.pixelSize: 13
                    text: "Забыли пароль?"
                    onClicked: model.forgotPassword()
                }
                // Register.
                Btn {
                    objectName: "registerButton"
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    visible: model.mode === "register"
                    text: "Зарегистрироваться"
                    onClicked: model.registerAccount()
                }
                // Forgot.
                Sub {
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    visible: model.mode === "forgot"
                    text: "Введите email, указанный при регистрации. Мы отправим код восстановления."
                }
                Btn {
                    objectName: "requestCodeButton"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: model.mode === "forgot"
                    text: "Получить код"
                    onClicked: model.requestCode()
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    spacing: 10
                    visible: model.mode === "forgot"
                    Field {
                        objectName: "codeField"
                        Layout.fillWidth: true
                        placeholderText: "Код из письма"
                        text: model.code
                        onTextEdited: model.code = text
                    }
                    Field {
                        objectName: "newPasswordField"
                        Layout.fillWidth: true
                        placeholderText: "Новый пароль (мин. 8 символов)"
                        echoMode: TextInput.Password
                        text: model.password
                        onTextEdited: model.password = text
                    }
                    Btn {
                        objectName: "changePasswordButton"
                        Layout.fillWidth: true
                        text: "Сменить пароль"
                        onClicked: model.changePassword()
                    }
                }
            }
        }
    }
}
