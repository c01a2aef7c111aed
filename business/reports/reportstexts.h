#pragma once
// The Reports page's fixed texts: its view reads them as `reports.texts.…`, its dump by
// name, so the two cannot drift apart.

#include <QObject>
#include <QString>

namespace reports {

struct Texts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString download MEMBER download CONSTANT)
    Q_PROPERTY(QString rowsTitle MEMBER rowsTitle CONSTANT)
    Q_PROPERTY(QString empty MEMBER empty CONSTANT)
public:
    QString title = QStringLiteral("Отчёты");
    QString download = QStringLiteral("Скачать Excel");
    QString rowsTitle = QStringLiteral("По ученикам");
    QString empty = QStringLiteral("За этот месяц уроков не было");
};

inline const Texts texts;

} // namespace reports
