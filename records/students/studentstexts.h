#pragma once
// The Students page's fixed texts: its view reads them as `students.texts.…`, its dump by
// name, so the two cannot drift apart.

#include <QObject>
#include <QString>

namespace students {

struct Texts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString importSign MEMBER importSign CONSTANT)
    Q_PROPERTY(QString importName MEMBER importName CONSTANT)
    Q_PROPERTY(QString newStudent MEMBER newStudent CONSTANT)
    Q_PROPERTY(QString searchHint MEMBER searchHint CONSTANT)
    Q_PROPERTY(QString sorting MEMBER sorting CONSTANT)
    Q_PROPERTY(QString sort MEMBER sort CONSTANT)
    Q_PROPERTY(QString sortName MEMBER sortName CONSTANT)
    Q_PROPERTY(QString sortBalance MEMBER sortBalance CONSTANT)
    Q_PROPERTY(QString sortLessons MEMBER sortLessons CONSTANT)
    Q_PROPERTY(QString tagFilter MEMBER tagFilter CONSTANT)
    Q_PROPERTY(QString allTags MEMBER allTags CONSTANT)
    Q_PROPERTY(QString emptyIcon MEMBER emptyIcon CONSTANT)
    Q_PROPERTY(QString emptyTitle MEMBER emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyText MEMBER emptyText CONSTANT)
    Q_PROPERTY(QString notFoundIcon MEMBER notFoundIcon CONSTANT)
    Q_PROPERTY(QString notFoundTitle MEMBER notFoundTitle CONSTANT)
    Q_PROPERTY(QString notFoundText MEMBER notFoundText CONSTANT)
    Q_PROPERTY(QString addFirst MEMBER addFirst CONSTANT)
    Q_PROPERTY(QString importFirst MEMBER importFirst CONSTANT)
public:
    QString title = QStringLiteral("Ученики");
    QString importSign = QStringLiteral("📥");   // the head's import button
    QString importName = QStringLiteral("Импорт из Excel");   // its tip and the name read for it
    QString newStudent = QStringLiteral("+ Новый ученик");
    QString searchHint = QStringLiteral("Имя, теги, заметка, баланс...");
    QString sorting = QStringLiteral("Сортировка");   // the sort chips' group, read aloud
    QString sort = QStringLiteral("Сорт:");
    QString sortName = QStringLiteral("Имя");
    QString sortBalance = QStringLiteral("Баланс");
    QString sortLessons = QStringLiteral("Уроки");
    QString tagFilter = QStringLiteral("Фильтр по тегу");   // the tag chips' group, read aloud
    QString allTags = QStringLiteral("Все");
    QString emptyIcon = QStringLiteral("👥");
    QString emptyTitle = QStringLiteral("Пока никого нет");
    QString emptyText = QStringLiteral("Добавьте первого ученика или импортируйте из Excel");
    QString notFoundIcon = QStringLiteral("🔍");
    QString notFoundTitle = QStringLiteral("Никого не нашли");
    QString notFoundText = QStringLiteral("Попробуйте другой запрос");
    QString addFirst = QStringLiteral("+ Добавить ученика");
    QString importFirst = QStringLiteral("📥 Импорт из Excel");
};

inline const Texts texts;

} // namespace students
