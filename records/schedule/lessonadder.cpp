/*
 * Decides whether a lesson form can be added and reports one outcome through a callback.
 * addLessons looks for a room conflict in the given document first, then asks the service if there
 * is a client, and finishAdd builds the series last. The new document is only handed back in the
 * outcome, not saved here.
 */
#include "records/schedule/lessonadder.h"

#include "service/client/serviceclient.h"

namespace schedule {

AddOutcome finishAdd(const AccountDocument &doc, const Form &form)
{
    AddOutcome out;
    Series series = buildSeries(doc, form);
    switch (series.outcome) {
    case Series::Outcome::Invalid:
        out.kind = AddOutcome::Kind::Invalid;
        break;
    case Series::Outcome::Conflict:
        out.kind = AddOutcome::Kind::Conflict;
        out.banner = series.banner;
        break;
    case Series::Outcome::Built:
        out.kind = AddOutcome::Kind::Built;
        out.document = std::move(series.document);
        out.count = series.count;
        break;
    }
    return out;
}

void addLessons(service::ServiceClient *client, const QString &token, const AccountDocument &doc,
                const Form &form, std::function<void(AddOutcome)> done)
{
    if (const auto taken = firstDateConflict(doc, form)) {
        AddOutcome out;
        out.kind = AddOutcome::Kind::RoomTaken;
        out.message = roomTakenMessage(*taken);
        done(std::move(out));
        return;
    }
    if (!client) {
        // Without a client, done runs before addLessons returns, as it does for a local conflict.
        done(finishAdd(doc, form));
        return;
    }
    // Asked also without a room, date or who; a failed request does not stop the add.
    client->conflictCheck(token, form.date, form.room, startOf(form), form.duration(),
                         [doc, form, done = std::move(done)](service::ConflictResult r) {
                             // Only a successful reply that reports a conflict blocks the add.
                             if (r.ok && r.conflict) {
                                 AddOutcome out;
                                 out.kind = AddOutcome::Kind::RoomTaken;
                                 out.message = roomTakenMessage(r.time);
                                 done(std::move(out));
                                 return;
                             }
                             done(finishAdd(doc, form));
                         });
}

} // namespace schedule
