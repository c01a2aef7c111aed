#pragma once
// What the program asks of the desktop besides dialogs: the clipboard, opening a web
// page or a new mail, and handing a generated file to the user's Downloads folder.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class Desktop {
public:
    virtual ~Desktop() = default;
    // False when the clipboard did not take the text (no clipboard, access refused).
    virtual bool setClipboardText(const QString &text) = 0;
    virtual bool openUrl(const QUrl &url) = 0;
    // Writes the bytes into the Downloads folder under `suggestedName`, never over an
    // existing file ("name (1).ext", "name (2).ext", …). Returns the path written.
    virtual std::optional<QString> download(const QString &suggestedName, const QByteArray &bytes) = 0;
};

class SystemDesktop final : public Desktop {
public:
    bool setClipboardText(const QString &text) override;
    bool openUrl(const QUrl &url) override;
    std::optional<QString> download(const QString &suggestedName, const QByteArray &bytes) override;
};

class FakeDesktop final : public Desktop {
public:
    bool setClipboardText(const QString &text) override
    {
        if (clipboardRefuses)
            return false;
        clipboard = text;
        return true;
    }
    bool openUrl(const QUrl &url) override
    {
        opened << url.toString();
        return true;
    }
    std::optional<QString> download(const QString &suggestedName, const QByteArray &bytes) override
    {
        downloads << suggestedName;
        lastDownload = bytes;
        return suggestedName;
    }

    QString clipboard;
    bool clipboardRefuses = false;
    QStringList opened;
    QStringList downloads;
    QByteArray lastDownload;
};

namespace files {
// The first of "name.ext", "name (1).ext", "name (2).ext", … that does not exist in `dir`.
QString uniquePath(const QString &dir, const QString &name);
// Writes the whole text as UTF-8, atomically. False with `error` set on failure.
bool writeTextFile(const QString &path, const QString &text, QString *error = nullptr);
bool writeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// A name safe to use as one file name: no folders, no separators.
QString safeFileName(const QString &name);
} // namespace files
