/*
 * Gathers the Russian wording of the Students page into one constant value. The struct gives each
 * text a property, so QML can read it by name, and a member whose initialiser holds the wording;
 * the single object at the end is built from those initialisers. StudentsPageModel::texts()
 * returns a copy of that object as a constant property, so a view needs no change signal for it.
 * Two of the texts come from the import dialog's own set, which has to exist before this one is
 * built.
 */
#pragma once
// The Students page's fixed texts: its view reads them as `students.texts.…`, its dump by
// name, so the two cannot drift apart.

#include "records/import/importtexts.h"

#include <QObject>
#include <QString>

namespace students {

// A new text takes two edits here: a member with its wording and a Q_PROPERTY naming that member.
// A property without its member fails to build, but a member without its property compiles and
// simply cannot be found by QML or by name.
struct Texts {
    // Q_GADGET gives the struct readable properties without making it a QObject, so it can be
    // copied and returned by value. The macro leaves the access level private, which is why
    // public: is stated again before the members.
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
    Q_PROPERTY(QString fieldName MEMBER fieldName CONSTANT)
    Q_PROPERTY(QString nameHint MEMBER nameHint CONSTANT)
    Q_PROPERTY(QString fieldBalance MEMBER fieldBalance CONSTANT)
    Q_PROPERTY(QString fieldTags MEMBER fieldTags CONSTANT)
    Q_PROPERTY(QString newTag MEMBER newTag CONSTANT)
    Q_PROPERTY(QString newTagHint MEMBER newTagHint CONSTANT)
    Q_PROPERTY(QString addTag MEMBER addTag CONSTANT)
    Q_PROPERTY(QString fieldNote MEMBER fieldNote CONSTANT)
    Q_PROPERTY(QString noteHint MEMBER noteHint CONSTANT)
    Q_PROPERTY(QString fieldLink MEMBER fieldLink CONSTANT)
    Q_PROPERTY(QString fieldPhone MEMBER fieldPhone CONSTANT)
    Q_PROPERTY(QString phoneHint MEMBER phoneHint CONSTANT)
    Q_PROPERTY(QString fieldEmail MEMBER fieldEmail CONSTANT)
    Q_PROPERTY(QString emailHint MEMBER emailHint CONSTANT)
    Q_PROPERTY(QString fieldParentEmail MEMBER fieldParentEmail CONSTANT)
    Q_PROPERTY(QString parentEmailHint MEMBER parentEmailHint CONSTANT)
    Q_PROPERTY(QString remindByMail MEMBER remindByMail CONSTANT)
    Q_PROPERTY(QString fieldTeacher MEMBER fieldTeacher CONSTANT)
    Q_PROPERTY(QString cabinet MEMBER cabinet CONSTANT)
    Q_PROPERTY(QString openCabinet MEMBER openCabinet CONSTANT)
    Q_PROPERTY(QString cabinetName MEMBER cabinetName CONSTANT)
    Q_PROPERTY(QString balanceUnit MEMBER balanceUnit CONSTANT)
public:
    QString title = QStringLiteral("Ученики");
    QString importSign = QStringLiteral("📥");   // the head's import button
    // Copied from the import dialog's texts while the object below is being built, so a change of
    // wording there reaches this button too.
    QString importName = studentimport::texts.name;   // its tip and the name read for it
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
    // StudentsPageModel::nothingFound tests just for zero cards, so a view that picks between this
    // trio and the empty one above has to look at noStudents as well.
    QString notFoundIcon = QStringLiteral("🔍");
    QString notFoundTitle = QStringLiteral("Никого не нашли");
    QString notFoundText = QStringLiteral("Попробуйте другой запрос");
    QString addFirst = QStringLiteral("+ Добавить ученика");
    QString importFirst = studentimport::texts.title;
    QString fieldName = QStringLiteral("Имя");   // the editor's fields, each label once above the field and once read for it
    QString nameHint = QStringLiteral("Иван Иванов");
    // The balance counts lessons, not money.
    QString fieldBalance = QStringLiteral("Баланс (уроков)");
    QString fieldTags = QStringLiteral("Теги");
    QString newTag = QStringLiteral("Новый тег");
    QString newTagHint = QStringLiteral("Добавить тег + Enter");
    QString addTag = QStringLiteral("Добавить тег");
    QString fieldNote = QStringLiteral("Заметка");
    QString noteHint = QStringLiteral("Особенности, контакты...");
    QString fieldLink = QStringLiteral("Ссылка (Zoom/Telegram)");
    QString fieldPhone = QStringLiteral("Телефон");
    QString phoneHint = QStringLiteral("+7 900 000-00-00");
    QString fieldEmail = QStringLiteral("Email");
    QString emailHint = QStringLiteral("student@example.ru");
    QString fieldParentEmail = QStringLiteral("Email родителя");
    QString parentEmailHint = QStringLiteral("parent@example.ru");
    QString remindByMail = QStringLiteral("Напоминать о занятиях по почте");
    QString fieldTeacher = QStringLiteral("Преподаватель");
    QString cabinet = QStringLiteral("Личный кабинет ученика");
    QString openCabinet = QStringLiteral("🔗 Кабинет");
    QString cabinetName = QStringLiteral("Ссылка на личный кабинет");   // read aloud for 🔗 Кабинет
    // The abbreviation reads correctly after 1, 2 or 5 alike, so the card needs no choice between
    // Russian plural forms.
    QString balanceUnit = QStringLiteral("урок.");   // under a card's balance
};

// inline makes this one object shared by the whole program; a plain const here would give each
// source file that includes the header its own set of strings. Copies handed out by value share
// the string data, as QString copies on write.
inline const Texts texts;

} // namespace students
