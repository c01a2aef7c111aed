#pragma once
// The one save flow of generated files: the host's save dialog, the file written there and
// "✅ Файл сохранён:" with the path; cancelling ends silently. Only when there is no dialog
// or the write fails does the file go to the Downloads folder ("dialog fail, fallback" in
// the diagnostic log, no message box).

#include <QByteArray>
#include <QString>

class Dialogs;
class Desktop;

namespace saveflow {

// `fileType` names the chooser's filter and the file's extension: "JSON", "CSV".
void save(Dialogs *dialogs, Desktop *desktop, const QString &suggestedName, const QString &fileType,
          const QByteArray &bytes);

QString savedMessage(const QString &path);   // "✅ Файл сохранён:\n{path}"

} // namespace saveflow
