/*
 * Turns a file request into a QFileDialog that runs beside the event loop and answers later, once,
 * through its finished signal. The dialogs have no parent widget: each deletes itself on closing,
 * and the chooser keeps guarded pointers to remove those still open when it goes. The palette code
 * below colours the whole application, these dialogs included, and can go back to the platform's
 * own colours.
 */
#include "host/app/widgetchooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QLocale>
#include <QPalette>
#include <QWindow>

#include <memory>

WidgetFileChooser::~WidgetFileChooser()
{
    // A chooser still open at exit answers nobody.
    for (const QPointer<QFileDialog> &d : std::as_const(m_open)) {
        // Null for a dialog that has closed and deleted itself since it was listed.
        if (d) {
            // Cut off first, so that nothing emitted during destruction reaches a callback whose
            // owner may be gone.
            d->disconnect();
            delete d.data();
        }
    }
}

void WidgetFileChooser::choose(const Request &request, Chosen chosen)
{
    // Widgets need a QApplication; a program without one has no chooser to show.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Here the answer comes before choose() returns, elsewhere after it; a caller must be
        // ready for both.
        chosen(std::nullopt);
        return;
    }
    auto *dialog = new QFileDialog(nullptr, request.save ? QStringLiteral("Сохранить файл") : QStringLiteral("Выберите файл"),
                                   request.folder);
    dialog->setObjectName(request.save ? QStringLiteral("saveDialog") : QStringLiteral("openDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    dialog->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; opening insists on one existing file.
    dialog->setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.nameFilters.isEmpty())
        dialog->setNameFilters(request.nameFilters);
    if (request.save) {
        // Added when the typed name has no suffix: with "json", "copy" is saved as "copy.json".
        dialog->setDefaultSuffix(request.suffix);
        dialog->selectFile(request.suggestedName);
    }
    // The order matters: a widget not yet shown has no windowHandle() until winId() creates its
    // native window, and the transient parent would be skipped.
    if (m_window) {
        dialog->winId();   // makes the native window, to stand it over ours
        if (QWindow *handle = dialog->windowHandle())
            handle->setTransientParent(m_window);
    }
    // One answer, whichever way the dialog ends.
    auto answer = std::make_shared<Chosen>(std::move(chosen));
    // The callback sits behind a shared pointer because the lambda is const yet has to empty it.
    // The dialog is also the connection's context, so the connection ends with it.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
        if (!*answer)
            return;
        // Emptied before the call, so a second finished signal finds nothing to run. Moving alone
        // does not promise an empty function, hence the explicit nullptr.
        Chosen once = std::move(*answer);
        *answer = nullptr;
        const QStringList files = dialog->selectedFiles();
        // Accepted without a usable path counts as cancelled.
        if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty())
            once(files.first());
        else
            once(std::nullopt);
    });
    m_open.removeAll(nullptr);
    m_open << dialog;
    // Returns at once; the result arrives through finished.
    dialog->open();
}

namespace themepalette {

void follow(bool dark)
{
    // Returning here leaves the static below unset, so the platform palette is first read when a
    // QApplication exists.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // The platform's own, as it was before the first change.
    static const QPalette platform = QApplication::palette();
    if (!dark) {
        QApplication::setPalette(platform);
        return;
    }
    // The dark theme's page, card, border, text and accent.
    const QColor bg(0x12, 0x14, 0x1c), card(0x1a, 0x1d, 0x27), border(0x2a, 0x2e, 0x3a);
    const QColor text(0xe8, 0xea, 0xf2), muted(0x71, 0x71, 0x7a);
    const QColor accent(0x81, 0x8c, 0xf8);
    QPalette p;
    p.setColor(QPalette::Window, bg);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, card);
    p.setColor(QPalette::AlternateBase, bg);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Button, card);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::ToolTipBase, card);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::Light, border.lighter(130));
    p.setColor(QPalette::Midlight, border);
    p.setColor(QPalette::Mid, border);
    p.setColor(QPalette::Dark, bg.darker(130));
    p.setColor(QPalette::Shadow, Qt::black);
    // setColor without a group fills all three groups, so these group-specific colours must come
    // after the general ones.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    p.setColor(QPalette::Disabled, QPalette::Highlight, border);
    // darker(140) divides the brightness by 1.4, here from 248 to about 177, so a selection in an
    // inactive window looks dimmer.
    p.setColor(QPalette::Inactive, QPalette::Highlight, accent.darker(140));
    QApplication::setPalette(p);
}

} // namespace themepalette
