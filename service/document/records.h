#pragma once
// Plain views of the account's records, read from their JSON objects.
//
// Readers are lenient: a missing member, null or a value of the wrong type gives the
// field's default (0, "", false, an empty list) or nullopt for optional fields; a number
// where text is expected reads as its text. Reading never fails, so one odd record written
// by another client cannot hide the others. Each reader makes a single pass over the
// record's members, as they run over every lesson of a large studio.
//
// Records are changed through AccountDocument's builders, never through these structs:
// the JSON object carries members this client does not know, and those must survive.

#include "service/json/value.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <vector>

struct Student {
    qint64 id = 0;
    QString name;
    QStringList tags;
    QString note;
    double balance = 0;                 // lessons left in the package; missing -> 0
    std::optional<QString> link;
    std::optional<QString> phone;
    std::optional<double> price;
    std::optional<QString> subject;
    std::optional<QString> tel;         // set only by the service or other clients
    std::optional<qint64> teacherId;    // `teacher_id`, likewise

    static Student read(const json::Value &record);
};

struct Lesson {
    qint64 id = 0;
    qint64 studentId = 0;               // `student_id`; 0 on a group lesson
    std::optional<qint64> groupId;      // `group_id`
    QString date;                       // YYYY-MM-DD
    QString time;                       // HH:MM
    int duration = 0;                   // minutes
    double price = 0;
    QString status;                     // "scheduled", "done", "cancelled" (others possible)
    bool paid = false;
    std::optional<qint64> roomId;       // `room_id`
    QString homework;
    std::optional<int> grade;
    std::optional<QString> topic;
    bool moved = false;                 // `moved` holds a true value (set by other clients)

    static Lesson read(const json::Value &record);
};

struct Group {
    qint64 id = 0;
    QString name;
    std::vector<qint64> studentIds;     // `student_ids`
    double balance = 0;
    std::optional<qint64> teacherId;    // `teacher_id`

    static Group read(const json::Value &record);
};

struct Room {
    qint64 id = 0;
    QString name;

    static Room read(const json::Value &record);
};

struct Lead {
    qint64 id = 0;
    QString name;
    QString phone;
    QString source;
    QString stage;
    QString note;
    QString created;                    // YYYY-MM-DD
    std::optional<QString> status;      // set only by other clients

    static Lead read(const json::Value &record);
};

struct Transaction {
    qint64 id = 0;
    QString type;                       // "income" or "expense"
    double amount = 0;
    QString category;
    QString note;
    QString date;                       // YYYY-MM-DD

    static Transaction read(const json::Value &record);
};

struct Teacher {
    qint64 id = 0;
    QString name;
    QString login;

    static Teacher read(const json::Value &record);
};

namespace record {

// The record's `id`, 0 when missing or not a number.
qint64 id(const json::Value &record);

// A copy of the record with `fields` set (each replaced where it stands, or appended in the
// given order) and the `removed` members dropped; every other member stays in place.
json::Value withFields(const json::Value &record, const json::Members &fields,
                       std::initializer_list<QStringView> removed = {});

// Lenient field readers shared by the record readers and page logic.
QString text(const json::Value &v);                     // string, or a number's text, else ""
std::optional<QString> optionalText(const json::Value &v);
std::optional<qint64> optionalInt(const json::Value &v);
QStringList textList(const json::Value &v);             // strings (and numbers) of a list
std::vector<qint64> intList(const json::Value &v);      // numbers of a list

// Rules several screens count by (a page and the compact layout's counters).
bool inDebt(const json::Value &student);                // `balance` read as a number < 0
bool isNewLead(const json::Value &lead);                // `status` "новый" (other clients)
bool isMovedLesson(const json::Value &lesson);          // "перенесён" or a true `moved`
bool lessonOn(const json::Value &lesson, const QString &date);   // `date` cut to 10 is it

} // namespace record
