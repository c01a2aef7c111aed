#pragma once
// The file choosers as Qt's widget dialog. Where the desktop answers with its own chooser
// (a portal, GTK, Windows, macOS) Qt hands the request over to it; where none answers (plain
// X, some window managers) the widget dialog itself is shown, in Russian from Qt's
// catalogue and in the window's theme. It keeps the proposed name while the user walks
// the folders, takes a typed name or full path, and saves on one Enter.

#include "host/platform/dialogs.h"

#include <QList>
#include <QPointer>

class QFileDialog;
class QWindow;

class WidgetFileChooser final : public FileChooser {
public:
    WidgetFileChooser() = default;
    ~WidgetFileChooser() override;
    WidgetFileChooser(const WidgetFileChooser &) = delete;
    WidgetFileChooser &operator=(const WidgetFileChooser &) = delete;

    // The window the chooser stands over; optional.
    void setWindow(QWindow *window) { m_window = window; }

    void choose(const Request &request, Chosen chosen) override;

private:
    QPointer<QWindow> m_window;
    QList<QPointer<QFileDialog>> m_open;
};

namespace themepalette {
// The widgets' and Qt Quick's own colours (file chooser, tooltips, its question boxes) in
// the window's theme; the light theme is the platform's palette.
void follow(bool dark);
} // namespace themepalette
