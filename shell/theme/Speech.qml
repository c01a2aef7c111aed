pragma Singleton
import QtQuick
import Kavri.Core

// How composed things are read aloud. A row or a card (`readsAsOne: true`) is one item
// whose name is the texts it shows, in reading order; the texts inside it are then not
// read a second time on their own. Worked out only while an assistive technology listens:
// these are bindings over every text of a row.
QtObject {
    readonly property bool on: ScreenReader.active

    // `text` as it is read ("📥 Импорт из Excel" → "Импорт из Excel"); nothing while no
    // one listens, so that long lists pay nothing for it.
    function say(text) {
        return on ? ScreenReader.spoken(text) : ""
    }

    // The visible texts under `item`, in the order they are laid out, joined by ", ".
    // Controls inside (buttons, fields, drop-downs) are read on their own, and so is a row
    // inside a row.
    function textOf(item) {
        if (!on || !item)
            return ""
        const parts = []
        collect(item, parts)
        return ScreenReader.joined(parts)
    }
    function collect(item, parts) {
        const kids = item.children
        for (let i = 0; i < kids.length; ++i) {
            const c = kids[i]
            if (!c.visible || c.opacity === 0 || c.focusPolicy !== undefined
                || c.placeholderText !== undefined || c.readsAsOne === true)
                continue
            if (c.truncated !== undefined && c.textFormat !== undefined) {
                if (c.spokenText !== undefined)
                    parts.push(c.spokenText)
                else
                    parts.push(c.text)
            } else {
                collect(c, parts)
            }
        }
    }

    // Whether `item` stands inside something read as one.
    function insideOne(item) {
        if (!on)
            return false
        for (let p = item.parent; p; p = p.parent) {
            if (p.readsAsOne === true)
                return true
        }
        return false
    }
}
