/*
 * Queues dialog requests and shows them one at a time; the front of the queue is the current
 * dialog. Messages and questions are announced by currentChanged and read through kind() and
 * text(), while file requests also go to the chooser, if there is one. Every dialog ends in
 * answer(), which removes the front, brings up the next and then runs the callback. FakeDialogs
 * shows nothing: it records what was asked and holds the callbacks until a test releases them in
 * order.
 */
#include "host/platform/dialogs.h"

#include "host/platform/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {
const QString kLastFolderKey = QStringLiteral("lastFolder");
}

void DialogHost::push(Request r)
{
    m_queue.push_back(std::move(r));
    // One element means the queue was empty, so this request is current at once. Others wait until
    // answer() brings them to the front.
    if (m_queue.size() == 1) {
        emit currentChanged();
        showFront();
    }
}

void DialogHost::showFront()
{
    if (!m_chooser || m_queue.empty())
        return;
    const Request &r = m_queue.front();
    const bool save = r.kind == QLatin1String("save");
    // Messages and questions need no chooser; announcing them was enough.
    if (!save && r.kind != QLatin1String("open"))
        return;
    FileChooser::Request ask;
    ask.save = save;
    ask.folder = folder().toLocalFile();
    if (save) {
        ask.suggestedName = r.text;
        ask.nameFilters = nameFilters();
        ask.suffix = r.fileType.toLower();
    } else {
        ask.nameFilters = {QStringLiteral("Таблицы (*.xlsx *.xls *.csv)")};
    }
    // Marks this showing. If the first chooser gets 1, answer() raises the counter to 2, and a
    // late reply carrying 1 is ignored instead of answering the next dialog. It is taken before
    // choose(), which may reply before it returns.
    const quint64 id = ++m_shown;
    m_chooser->choose(ask, [this, id](std::optional<QString> path) {
        if (id == m_shown && !m_queue.empty())
            answer(path.has_value(), path.value_or(QString()));
    });
}

void DialogHost::message(const QString &text, Closed closed)
{
    // Each request carries one of the three callbacks, and answer() goes by which one is set, not
    // by the kind.
    push({QStringLiteral("message"), text, {}, std::move(closed), {}, {}});
}

void DialogHost::confirm(const QString &text, Answered answered)
{
    push({QStringLiteral("confirm"), text, {}, {}, std::move(answered), {}});
}

void DialogHost::chooseSpreadsheet(Chosen chosen)
{
    push({QStringLiteral("open"), {}, {}, {}, {}, std::move(chosen)});
}

void DialogHost::chooseSaveFile(const QString &suggestedName, const QString &fileType, Chosen chosen)
{
    // For a save, the text field holds the proposed file name.
    push({QStringLiteral("save"), suggestedName, fileType, {}, {}, std::move(chosen)});
}

QString DialogHost::kind() const
{
    return m_queue.empty() ? QString() : m_queue.front().kind;
}

QString DialogHost::text() const
{
    return m_queue.empty() ? QString() : m_queue.front().text;
}

QStringList DialogHost::nameFilters() const
{
    if (m_queue.empty() || m_queue.front().fileType.isEmpty())
        return {};
    const QString &type = m_queue.front().fileType;
    // "JSON" becomes "JSON (*.json)". The other kinds leave the type empty and get no filter from
    // here.
    return {type + QStringLiteral(" (*.") + type.toLower() + u')'};
}

QUrl DialogHost::folder() const
{
    // Tries the folder used last in this run, then the one in the settings. If the result is empty
    // or no longer a folder, the home folder is used.
    QString dir = m_folder;
    if (dir.isEmpty() && m_settings)
        dir = m_settings->value(kLastFolderKey).value_or(QString());
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return QUrl::fromLocalFile(dir);
}

void DialogHost::answer(bool yes, const QString &path)
{
    if (m_queue.empty())
        return;
    // Taken off the queue before anything else runs, so code called from here sees the next dialog
    // as current and may add more.
    Request r = std::move(m_queue.front());
    m_queue.pop_front();
    ++m_shown;
    QString local;
    if (r.chosen && !path.isEmpty()) {
        const QUrl url(path);
        local = url.isLocalFile() ? url.toLocalFile() : path;
        // Before the next chooser opens: it opens where this one ended.
        m_folder = QFileInfo(local).absolutePath();
        if (m_settings)
            m_settings->setValue(kLastFolderKey, m_folder);
    }
    // Sent even when the queue is now empty: kind() is then empty too, which tells the interface
    // to close the box.
    emit currentChanged();
    showFront();
    // The callback may open the next dialog; the queue is already consistent.
    if (r.closed)
        r.closed();
    if (r.answered)
        r.answered(yes);
    // For a file request the path decides, not `yes`: without a path the callback gets nullopt.
    if (r.chosen)
        r.chosen(local.isEmpty() ? std::nullopt : std::optional<QString>(local));
}

void FakeDialogs::message(const QString &text, Closed closed)
{
    shown << QStringLiteral("message: ") + text;
    m_pending.push_back({std::move(closed), {}, {}});
}

void FakeDialogs::confirm(const QString &text, Answered answered)
{
    shown << QStringLiteral("confirm: ") + text;
    // Answers before confirm() returns and leaves nothing pending, so the later calls do not meet
    // this question.
    if (autoConfirm) {
        answered(autoAnswer);
        return;
    }
    m_pending.push_back({{}, std::move(answered), {}});
}

void FakeDialogs::chooseSpreadsheet(Chosen chosen)
{
    shown << QStringLiteral("open");
    m_pending.push_back({{}, {}, std::move(chosen)});
}

void FakeDialogs::chooseSaveFile(const QString &suggestedName, const QString &fileType, Chosen chosen)
{
    shown << QStringLiteral("save: ") + suggestedName;
    saveTypes << fileType;
    m_pending.push_back({{}, {}, std::move(chosen)});
}

void FakeDialogs::closeNext()
{
    if (m_pending.empty())
        return;
    // Removed before its callback runs, so the callback may ask for another dialog. Closing counts
    // as "no" for a question and as no file for a chooser.
    Pending p = std::move(m_pending.front());
    m_pending.pop_front();
    if (p.closed)
        p.closed();
    if (p.answered)
        p.answered(false);
    if (p.chosen)
        p.chosen(std::nullopt);
}

void FakeDialogs::answerNext(bool yes)
{
    if (m_pending.empty())
        return;
    Pending p = std::move(m_pending.front());
    m_pending.pop_front();
    // A pending file request is dropped here without its callback; chooseNext is the call that
    // gives it a path.
    if (p.answered)
        p.answered(yes);
    else if (p.closed)
        p.closed();
}

void FakeDialogs::chooseNext(std::optional<QString> path)
{
    if (m_pending.empty())
        return;
    Pending p = std::move(m_pending.front());
    m_pending.pop_front();
    // The front request is used up whatever its kind; a message or question in that place goes
    // without its callback.
    if (p.chosen)
        p.chosen(std::move(path));
}
