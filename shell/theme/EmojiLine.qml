import QtQuick
import Kavri
import Kavri.Core

// A text led by an emoji, as the models write them ("📞 +7 900", "📥 Подписки"): the emoji
// is drawn from a picture shared by every line (EmojiGlyph), the rest as plain text; a
// wrapped rest keeps clear of the emoji. Read aloud as the whole text.
Item {
    id: line
    property string text: ""
    property alias font: label.font
    property alias color: label.color
    property alias wrapMode: label.wrapMode
    property alias elide: label.elide
    property alias topPadding: label.topPadding
    property alias bottomPadding: label.bottomPadding
    property alias maximumLineCount: label.maximumLineCount
    readonly property alias truncatedText: label.truncated

    // The leading emoji with its space: the first word, when it starts with a pictograph.
    readonly property int _lead: {
        const space = text.indexOf(" ")
        if (space <= 0 || space > 12)
            return 0
        const c = text.codePointAt(0)
        return c >= 0x1F000 || (c >= 0x2190 && c <= 0x2BFF) ? space + 1 : 0
    }

    implicitWidth: (icon.visible ? icon.implicitWidth : 0) + label.implicitWidth
    implicitHeight: label.implicitHeight

    EmojiGlyph {
        id: icon
        visible: line._lead > 0
        y: label.topPadding
        text: visible ? line.text.slice(0, line._lead) : ""
        font: label.font
    }
    PlainText {
        id: label
        readonly property string spokenText: line.text
        x: icon.visible ? icon.implicitWidth : 0
        width: line.width - x
        text: line._lead > 0 ? line.text.slice(line._lead) : line.text
    }
}
