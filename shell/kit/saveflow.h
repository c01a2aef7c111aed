#pragma once
// The one save flow of generated files: the host's save dialog, the file written there and
// "✅ Файл сохранён:" with the path; cancelling ends silently. Only when there is no dialog
// or the write fails does the file go to the Downloads folder ("dialog fail, fallback" in
// the diagnostic log), and then the user is told where it went: a file put somewhere
// without a word is a file lost.

#include <QByteArray>
#include <QString>

class Dialogs;
class Desktop;

namespace saveflow {

// `fileType` names the chooser's filter and the file's extension: "JSON", "CSV", "XLSX".
void save(Dialogs *dialogs, Desktop *desktop, const QString &suggestedName, const QString &fileType,
          const QByteArray &bytes);

QString savedMessage(const QString &path);        // "✅ Файл сохранён:\n{path}"
QString downloadedMessage(const QString &path);   // "✅ Файл сохранён в папку загрузок:\n{path}"
QString notSavedMessage(const QString &name);     // "⛔ Не удалось сохранить файл {name}"

} // namespace saveflow
