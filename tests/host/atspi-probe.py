"""Reads kavri-crm's window through AT-SPI (pyatspi) and checks what a screen reader
meets on the students page; then presses "Новый ученик" through the accessibility
interface and finds the editor as a dialog that holds the focus. Waits by polling with a
deadline, as a screen reader's user waits for the window."""
import sys
import time

import pyatspi

DEADLINE = time.time() + 60


def poll(what):
    while time.time() < DEADLINE:
        found = what()
        if found:
            return found
        time.sleep(0.2)
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "kavri-crm":
            return app
    return None


def nodes(root):
    out = []

    def walk(n):
        for i in range(n.childCount):
            c = n.getChildAtIndex(i)
            if c is not None:
                out.append(c)
                walk(c)
    walk(root)
    return out


def showing(n):
    return n.getState().contains(pyatspi.STATE_SHOWING)


def named(app, role, name, prefix=False):
    for n in nodes(app):
        if n.getRoleName() == role and showing(n) and (n.name.startswith(name) if prefix else n.name == name):
            return n
    return None


faults = []


def expect(ok, what):
    if not ok:
        faults.append(what)


app = poll(application)
if app is None:
    sys.exit("kavri-crm never appeared on the accessibility bus")
heading = poll(lambda: named(app, "heading", "Ученики"))
expect(heading is not None, 'no heading "Ученики"')
expect(named(app, "text", "Поиск") is not None, 'no text field "Поиск"')
expect(named(app, "push button", "Импорт из Excel") is not None, 'no button "Импорт из Excel"')
expect(named(app, "push button", "Очистить поиск") is None, '"Очистить поиск" shows with the search empty')
cards = [n for n in nodes(app) if n.getRoleName() == "list item" and ", баланс " in n.name and showing(n)]
expect(len(cards) >= 3, "fewer than three student cards readable: %d" % len(cards))
sort = named(app, "push button", "Имя")
expect(sort is not None and sort.getState().contains(pyatspi.STATE_CHECKED), 'the sort chip "Имя" is not checked')
for n in nodes(app):
    if showing(n) and n.getRoleName() in ("push button", "heading", "label", "list item") and not n.name.strip():
        faults.append("unnamed %s" % n.getRoleName())
        break

button = named(app, "push button", "Новый ученик")
expect(button is not None, 'no button "Новый ученик"')
if button is not None:
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            break
    else:
        action.doAction(0)
    dialog = poll(lambda: named(app, "dialog", "", prefix=True))
    expect(dialog is not None, "pressing \"Новый ученик\" shows no dialog")
    if dialog is not None:
        focused = poll(lambda: [n for n in nodes(dialog) if n.getState().contains(pyatspi.STATE_FOCUSED)])
        expect(bool(focused), "nothing in the dialog has the focus")

if faults:
    sys.exit("\n".join(faults))
print("AT-SPI: the students page reads as it shows")
