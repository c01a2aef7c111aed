import QtQuick
import Kavri

// `add-row`: a form line, 8 between items, wrapping, 16 below. Fields placed in it
// (`readonly property bool addRowField: true`, `width: row.fieldWidth`) share the width left
// by the other items equally. When they would be narrower than 160 the line wraps, and the
// fields then share whole lines instead: as many to a line as fit at 160, so a field alone
// on its line takes all of it.
Flow {
    id: row
    spacing: 8
    bottomPadding: 16
    width: parent ? parent.width : implicitWidth

    readonly property real fieldWidth: {
        let fixed = 0, fields = 0, shown = 0
        for (let i = 0; i < children.length; ++i) {
            const c = children[i]
            if (!c.visible) continue
            if (c.addRowField === true) {
                ++fields
            } else {
                // The row leaves out what has no size (a Repeater), as the Flow does.
                if (!(c.width > 0 && c.height > 0)) continue
                fixed += c.implicitWidth
            }
            ++shown
        }
        if (fields === 0)
            return 0
        // Whole pixels, so that rounding never pushes the last field onto a line of its own.
        const shared = Math.floor((width - fixed - Math.max(0, shown - 1) * spacing) / fields)
        if (shared >= 160)
            return shared
        const perLine = Math.max(1, Math.min(fields, Math.floor((width + spacing) / (160 + spacing))))
        return Math.max(0, Math.floor((width - (perLine - 1) * spacing) / perLine))
    }
}
