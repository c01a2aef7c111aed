#pragma once
// The import dialog's fixed texts: its view reads them as `importModel.texts.…`; the
// Students page's import buttons take theirs from here too.

#include <QObject>
#include <QString>

namespace studentimport {

struct Texts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString chooseNote MEMBER chooseNote CONSTANT)
    Q_PROPERTY(QString chooseFile MEMBER chooseFile CONSTANT)
    Q_PROPERTY(QString templateFile MEMBER templateFile CONSTANT)
    Q_PROPERTY(QString formats MEMBER formats CONSTANT)
    Q_PROPERTY(QString back MEMBER back CONSTANT)
public:
    QString title = QStringLiteral("📥 Импорт из Excel");   // also the Students page's button that opens it
    QString name = QStringLiteral("Импорт из Excel");   // the dialog and that button, read aloud
    QString chooseNote = QStringLiteral("Выберите файл .xlsx, .xls или .csv с учениками");
    QString chooseFile = QStringLiteral("Выбрать файл");
    QString templateFile = QStringLiteral("📄 Скачать шаблон");
    QString formats = QStringLiteral("Поддерживаются форматы: Excel (.xlsx, .xls) и CSV (.csv)");
    QString back = QStringLiteral("← Назад");
};

inline const Texts texts;

} // namespace studentimport
