#pragma once
// Message boxes, yes/no confirmations and file choosers. All asynchronous: the caller
// passes what to do when the user has answered; nothing runs a nested event loop.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <optional>

class SettingsStore;

// Shows a file chooser outside the window's own drawing (Qt's widget chooser, which takes
// the desktop's native one where there is one) and answers once: a path, or none.
class FileChooser {
public:
    struct Request {
        bool save = false;
        QString folder;          // where it opens
        QString suggestedName;   // save: the name proposed
        QStringList nameFilters; // "JSON (*.json)"; empty for all files
        QString suffix;          // save: added to a name typed without one ("json")
    };
    using Chosen = std::function<void(std::optional<QString> path)>;
    virtual ~FileChooser() = default;
    virtual void choose(const Request &request, Chosen chosen) = 0;
};

class Dialogs {
public:
    using Closed = std::function<void()>;
    using Answered = std::function<void(bool yes)>;
    using Chosen = std::function<void(std::optional<QString> path)>;
    virtual ~Dialogs() = default;

    virtual void message(const QString &text, Closed closed = {}) = 0;
    virtual void confirm(const QString &text, Answered answered) = 0;
    // One spreadsheet (.xlsx, .xls, .csv); none when the user cancels.
    virtual void chooseSpreadsheet(Chosen chosen) = 0;
    // A place to save a file under a suggested name; none when the user cancels. `fileType`
    // ("JSON", "CSV"; also the extension) is the filter the chooser offers; "" offers all files.
    virtual void chooseSaveFile(const QString &suggestedName, const QString &fileType, Chosen chosen) = 0;
};

// The window draws what this object holds: one request at a time, the rest queued.
// QML shows `kind` ("message", "confirm", "open", "save") with `text` and calls answer().
class DialogHost : public QObject, public Dialogs {
    Q_OBJECT
    QML_NAMED_ELEMENT(DialogHost)
    QML_UNCREATABLE("provided by the program")
    Q_PROPERTY(QString kind READ kind NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    // Where the file choosers open: the folder of the last chosen file, else the home folder.
    Q_PROPERTY(QUrl folder READ folder NOTIFY currentChanged)
    // The save chooser's file type filters, such as "JSON (*.json)"; empty for all files.
    Q_PROPERTY(QStringList nameFilters READ nameFilters NOTIFY currentChanged)
public:
    using QObject::QObject;

    // Remembers the last folder across runs (key `lastFolder`); optional.
    void setSettings(SettingsStore *settings) { m_settings = settings; }
    // Shows the file choosers itself instead of leaving them to the window; optional.
    void setFileChooser(FileChooser *chooser) { m_chooser = chooser; }

    void message(const QString &text, Closed closed = {}) override;
    void confirm(const QString &text, Answered answered) override;
    void chooseSpreadsheet(Chosen chosen) override;
    void chooseSaveFile(const QString &suggestedName, const QString &fileType, Chosen chosen) override;

    QString kind() const;
    QString text() const;
    QUrl folder() const;
    QStringList nameFilters() const;

    // `yes` answers a confirmation; `path` (a local file URL or path) answers a chooser,
    // empty for cancel. A message box ignores both.
    Q_INVOKABLE void answer(bool yes, const QString &path = {});

signals:
    void currentChanged();

private:
    struct Request {
        QString kind;
        QString text;
        QString fileType;
        Closed closed;
        Answered answered;
        Chosen chosen;
    };
    void push(Request r);
    // Hands a chooser at the front of the queue to the file chooser, if there is one.
    void showFront();
    std::deque<Request> m_queue;
    SettingsStore *m_settings = nullptr;
    FileChooser *m_chooser = nullptr;
    // Counts requests, so that a chooser's late answer never answers the next one.
    quint64 m_shown = 0;
    QString m_folder;
};

// Records what was asked; tests answer with closeNext/answerNext/chooseNext.
class FakeDialogs final : public Dialogs {
public:
    void message(const QString &text, Closed closed = {}) override;
    void confirm(const QString &text, Answered answered) override;
    void chooseSpreadsheet(Chosen chosen) override;
    void chooseSaveFile(const QString &suggestedName, const QString &fileType, Chosen chosen) override;

    bool pending() const { return !m_pending.empty(); }
    void closeNext();                               // a message box or a cancel
    void answerNext(bool yes);
    void chooseNext(std::optional<QString> path);

    QStringList shown;   // "message: …", "confirm: …", "open", "save: name"
    QStringList saveTypes;   // the file type of each save asked, in order
    bool autoConfirm = false;   // answer confirmations at once with `autoAnswer`
    bool autoAnswer = true;

private:
    struct Pending {
        Closed closed;
        Answered answered;
        Chosen chosen;
    };
    std::deque<Pending> m_pending;
};
