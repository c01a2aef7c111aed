#pragma once
// The add of the Schedule page, end to end up to the document to save: the local check of
// the first date, the service's room check (its failures ignored), then validation, the
// weekly check and the lessons built.

#include "records/schedule/schedule.h"

#include <functional>

namespace service {
class ServiceClient;
}

namespace schedule {

struct AddOutcome {
    enum class Kind {
        RoomTaken,   // `message` for a message box; nothing built
        Invalid,     // no who or no date: nothing happens
        Conflict,    // `banner` for the conflict banner; nothing built
        Built,       // `document` to hand to update
    };
    Kind kind = Kind::Invalid;
    QString message;
    QString banner;
    AccountDocument document;
    int count = 0;
};

// Runs the add on `doc` and `form` as they were at the press; `done` runs once, after the
// service has answered (or failed). Without a client (a document opened from a file) the
// service's check counts as failed.
void addLessons(service::ServiceClient *client, const QString &token, const AccountDocument &doc,
                const Form &form, std::function<void(AddOutcome)> done);

// The steps after the service's check, for a reply already known.
AddOutcome finishAdd(const AccountDocument &doc, const Form &form);

} // namespace schedule
