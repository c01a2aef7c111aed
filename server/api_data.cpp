// The document routes and the room-conflict check.
#include "server/api.h"

#include "server/body.h"
#include "server/document.h"
#include "server/log.h"
#include "server/teacherview.h"

#include "service/freedmemory.h"
#include "service/json/diff.h"
#include "service/json/sharedtrees.h"

#include <QJsonObject>
#include <QUrlQuery>

#include <cmath>

namespace kavri::server {

namespace {

ApiReply documentReply(const json::Value &doc)
{
    ApiReply reply{200, json::stringify(doc), "application/json", {}};
    // The program beside an embedded service takes the tree itself rather than parsing
    // the text into a second one; everyone else reads the text.
    if (reply.body.size() >= freedmemory::kLargeText) {
        if (const QByteArray tag = json::sharedtrees::handOver(doc); !tag.isEmpty())
            reply.headers.append({QByteArrayLiteral("X-Kavri-Tree"), tag});
    }
    return reply;
}

} // namespace

json::ParseLimits documentParseLimits()
{
    json::ParseLimits limits;
    limits.maxValues = 5'000'000;
    limits.maxArray = 1'000'000;
    limits.maxBytes = 384LL * 1024 * 1024;
    return limits;
}

QByteArray Api::initialDocument()
{
    return json::stringify(document::initial());
}

ApiReply Api::getData(const Call &call)
{
    const Account &caller = *call.caller;
    const auto version = m_storage.documentVersion(caller.studioId);
    if (!version)
        return internalError();
    const auto current = m_cache.at(caller.studioId, *version);
    if (!current)
        return internalError();
    const json::Value teachers = caller.role == Role::Owner
                                     ? document::teacherList(m_storage.teachersOf(caller.studioId))
                                     : json::Value();
    // A teacher reads only their own share of the studio.
    const auto shown = [&caller](const json::Value &doc) {
        return caller.role == Role::Teacher ? document::teacherView(doc, caller.id) : doc;
    };

    // ?since=V: only what changed after the reader's version V, when that version is
    // held here or the journal still leads from it; otherwise the whole document.
    const QString since = QUrlQuery(call.request.query).queryItemValue(QStringLiteral("since"));
    bool numeric = false;
    const qint64 from = since.toLongLong(&numeric);
    if (numeric && from <= current->version) {
        if (const auto old = m_cache.recall(caller.studioId, from)) {
            const auto now = m_cache.at(caller.studioId, current->version);
            if (now && now->version == current->version) {
                json::Value reply = document::changesSince(shown(*old), shown(now->doc), now->version,
                                                           caller.role, teachers);
                return documentReply(reply);
            }
        }
    }
    return documentReply(document::forReader(shown(current->doc), current->version, caller.role, teachers));
}

ApiReply Api::getVersion(const Call &call)
{
    // Read together with the token: a poll is one query. Written by hand, as the poll's
    // answer is the one that is sent fifteen thousand times a second.
    return ApiReply{200, "{\"version\":" + QByteArray::number(call.studioVersion) + '}', "application/json", {}};
}

namespace {

// The tag of a save: its X-Kavri-Save-Id (32 lowercase hexadecimal digits, a random
// 128-bit id) as 16 bytes, or no id; nullopt when the header is malformed.
std::optional<SaveTag> saveTag(const std::optional<QByteArray> &header, qint64 nowMs)
{
    if (!header)
        return SaveTag{{}, nowMs};
    if (header->size() != 32)
        return std::nullopt;
    for (const char c : *header)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    return SaveTag{QByteArray::fromHex(*header), nowMs};
}

ApiReply savedReply(qint64 version)
{
    return jsonReply(QJsonObject{{QStringLiteral("version"), version}});
}

ApiReply staleReply(qint64 version)
{
    return jsonReply(QJsonObject{{QStringLiteral("version"), version},
                                 {QStringLiteral("error"),
                                  QStringLiteral("Данные обновились с другого устройства")}},
                     409);
}

} // namespace

ApiReply Api::postData(const Call &call)
{
    const Account &caller = *call.caller;
    const std::optional<SaveTag> tag = saveTag(call.request.saveId, now());
    if (!tag)
        return errorReply(400, QStringLiteral("Заголовок X-Kavri-Save-Id должен быть из 32 шестнадцатеричных цифр"));
    // Parsed into the order-keeping tree: the stored document must keep every member the
    // client sent, where it sent it.
    json::ParseError parseError;
    const auto body = json::parse(call.request.body, m_settings.documentLimits, &parseError);
    if (parseError.tooLarge)
        return errorReply(413, QStringLiteral("Документ слишком большой: в нём больше записей и значений, "
                                              "чем сервис принимает"));
    if (!body || !body->isObject())
        return errorReply(400, QStringLiteral("Тело запроса должно быть JSON-объектом"));
    const json::Value *version = body->find(u"version");
    const json::Value *patch = body->find(u"diff");
    const json::Value *data = body->find(u"data");
    if (!data && !patch)
        return errorReply(400, QStringLiteral("Не хватает поля «data»"));
    if (data && !data->isObject())
        return errorReply(400, QStringLiteral("Поле «data» должно быть объектом"));
    if (!version)
        return errorReply(400, QStringLiteral("Не хватает поля «version»"));
    const double base = version->toDouble(std::nan(""));
    if (!version->isNumber() || !std::isfinite(base) || base != std::trunc(base)
        || std::fabs(base) > 9.0e15)
        return errorReply(400, QStringLiteral("Поле «version» должно быть целым числом"));
    const qint64 baseVersion = qint64(base);
    if (!data)
        return saveDifference(call, baseVersion, *patch, *tag);

    const json::Value teachers = document::teacherList(m_storage.teachersOf(caller.studioId));
    json::Value stored;
    QByteArray json;
    SaveResult result;
    if (caller.role == Role::Teacher) {
        // A teacher's save is merged into the document as stored at the checked version.
        result = m_storage.changeDocument(caller.studioId, baseVersion, [&](qint64 current) -> DocumentChange {
            const auto tree = m_cache.at(caller.studioId, current);
            if (!tree || tree->version != current)
                return DocumentChange{std::nullopt, 500, {}};
            document::TeacherMerge merged = document::mergeTeacherSave(tree->doc, *data, caller.id);
            if (!merged.doc)
                return DocumentChange{std::nullopt, merged.status, merged.refusal};
            stored = document::forStore(*merged.doc, current + 1, teachers);
            json = json::stringify(stored);
            return DocumentChange{json, 0, {}};
        }, *tag);
    } else {
        stored = document::forStore(*data, baseVersion + 1, teachers);
        json = json::stringify(stored);
        result = m_storage.saveDocument(caller.studioId, baseVersion, json, *tag);
    }
    if (result.outcome == Outcome::Repeated)
        return savedReply(result.version);
    if (result.outcome == Outcome::Refused) {
        if (result.refusalStatus >= 500)
            return internalError();
        return errorReply(result.refusalStatus, result.refusal);
    }
    if (result.outcome == Outcome::Stale)
        return staleReply(result.version);
    if (result.outcome != Outcome::Done)
        return internalError();
    if (m_settings.saved)
        m_settings.saved(caller.studioId, document::forReader(stored, result.version, Role::Owner, teachers));
    m_cache.put(caller.studioId, result.version, std::move(stored), true, json.size());
    return savedReply(result.version);
}

// A change sent as a patch against the document at baseVersion, as the caller read it.
// It is applied to the reader's view of the stored tree, so the outcome is what the
// caller's whole document would have been, and stored as forStore stores a whole save;
// only the patch between the two stored trees is written.
ApiReply Api::saveDifference(const Call &call, qint64 baseVersion, const json::Value &patch, const SaveTag &tag)
{
    const Account &caller = *call.caller;
    if (!patch.isNull() && !patch.isObject())
        return errorReply(400, QStringLiteral("Поле «diff» должно быть объектом"));
    const json::Value teachers = document::teacherList(m_storage.teachersOf(caller.studioId));
    json::Value stored;
    qint64 patchBytes = 0;
    const SaveResult result = m_storage.appendPatch(
        caller.studioId, baseVersion, [&](qint64 current) -> DocumentChange {
            const auto tree = m_cache.at(caller.studioId, current);
            if (!tree || tree->version != current)
                return DocumentChange{std::nullopt, 500, {}};
            const bool teacher = caller.role == Role::Teacher;
            const json::Value view = document::forReader(
                teacher ? document::teacherView(tree->doc, caller.id) : tree->doc, current, caller.role, teachers);
            QString error;
            const auto next = json::applyDiff(view, patch, &error);
            if (!next || !next->isObject())
                return DocumentChange{
                    std::nullopt, 422,
                    QStringLiteral("Изменения не подходят к сохранённым данным (%1); пришлите документ целиком")
                        .arg(next ? QStringLiteral("не объект") : error)};
            // A teacher's patched view is merged like a whole teacher save.
            std::optional<json::Value> whole = *next;
            if (teacher) {
                document::TeacherMerge merged = document::mergeTeacherSave(tree->doc, *next, caller.id);
                if (!merged.doc)
                    return DocumentChange{std::nullopt, merged.status, merged.refusal};
                whole = std::move(merged.doc);
            }
            stored = document::forStore(*whole, current + 1, teachers);
            const QByteArray text = json::stringify(json::diff(tree->doc, stored));
            patchBytes = text.size();
            return DocumentChange{text, 0, {}};
        }, tag);
    if (result.outcome == Outcome::Repeated)
        return savedReply(result.version);
    if (result.outcome == Outcome::Refused) {
        if (result.refusalStatus >= 500)
            return internalError();
        return errorReply(result.refusalStatus, result.refusal);
    }
    if (result.outcome == Outcome::Stale)
        return staleReply(result.version);
    if (result.outcome != Outcome::Done)
        return internalError();
    m_cache.put(caller.studioId, result.version, stored, false);
    if (m_settings.saved)
        m_settings.saved(caller.studioId, document::forReader(stored, result.version, Role::Owner, teachers));
    noteJournalGrowth(caller.studioId, result.version, stored, patchBytes);
    return savedReply(result.version);
}

void Api::noteJournalGrowth(qint64 studioId, qint64 version, const json::Value &stored, qint64 bytes)
{
    const DocumentCache::Growth growth = m_cache.addPatch(studioId, bytes);
    if (growth.patches < m_settings.journalPatches && growth.bytes < m_settings.journalBytes)
        return;
    m_cache.compacted(studioId);
    if (m_settings.compact)
        m_settings.compact(studioId, version, stored);
    else
        m_storage.compactDocument(studioId, version, json::stringify(stored));
}

ApiReply Api::conflictCheck(const Call &call)
{
    const Account &caller = *call.caller;
    ApiReply fail;
    const auto body = Body::parse(call.request.body, &fail);
    if (!body)
        return fail;
    const auto date = body->text("date", &fail);
    const auto room = date ? body->integer("room_id", &fail) : std::nullopt;
    const auto start = room ? body->integer("start", &fail) : std::nullopt;
    const auto duration = start ? body->integer("duration", &fail) : std::nullopt;
    if (!duration)
        return fail;
    if (*room == 0)
        return jsonReply(QJsonObject{{QStringLiteral("conflict"), false}});

    const auto version = m_storage.documentVersion(caller.studioId);
    const auto current = version ? m_cache.at(caller.studioId, *version) : std::nullopt;
    if (!current)
        return internalError();
    const auto time = document::roomConflict(current->doc, *date, *room, *start, *duration);
    if (!time)
        return jsonReply(QJsonObject{{QStringLiteral("conflict"), false}});
    return jsonReply(QJsonObject{{QStringLiteral("conflict"), true}, {QStringLiteral("time"), *time}});
}

} // namespace kavri::server
