#pragma once
// `kavri-crm --self-test`: loads the interface as the program runs it, raises and answers
// each kind of dialog through the real window, and checks the interface logged no fault.

#include <QStringList>

class Program;
class QQuickItem;
class QQuickWindow;

namespace selftest {
// The item named `name` in the window's visual tree, or nullptr.
QQuickItem *findItem(QQuickWindow *window, const char *name);

// Returns what went wrong; empty when everything worked.
QStringList run(Program &program);
}
