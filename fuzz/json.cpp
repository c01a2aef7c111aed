// The document parser and the load merge, on any bytes: a text the fast parser accepts
// must read the same through the exact one, survive a write and read back equal, and
// load as an account document whose every list can be read.
#include "service/document/accountdocument.h"
#include "service/json/exactparse.h"
#include "service/json/value.h"

#include <cmath>
#include <cstdlib>

namespace {

bool finite(const json::Value &v)
{
    switch (v.type()) {
    case json::Value::Type::Number:
        return std::isfinite(v.toDouble());
    case json::Value::Type::Array:
        for (const json::Value &e : v.toArray())
            if (!finite(e))
                return false;
        return true;
    case json::Value::Type::Object:
        for (const json::Member &m : v.toObject())
            if (!finite(m.second))
                return false;
        return true;
    default:
        return true;
    }
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    json::ParseError error;
    const std::optional<json::Value> fast = json::parse(text, &error);
    const std::optional<json::Value> exact = json::detail::parseExact(text, nullptr);
    check(fast.has_value() == exact.has_value());
    check(fast.has_value() || !error.message.isEmpty());
    if (!fast)
        return 0;
    check(*fast == *exact);
    // The padded path of the QByteArray overload reads in place.
    QByteArray padded(text.data(), qsizetype(size));
    padded.reserve(qsizetype(size) + 256);
    const std::optional<json::Value> inPlace = json::parse(padded);
    check(inPlace && *inPlace == *fast);

    if (finite(*fast)) {
        const std::optional<json::Value> again = json::parse(json::stringify(*fast));
        check(again && *again == *fast);
        const std::optional<json::Value> pretty = json::parse(json::stringifyPretty(*fast));
        check(pretty && *pretty == *fast);
    }
    (void)json::stringifyAsScript(*fast, false);

    const AccountDocument doc = AccountDocument::fromServiceReply(*fast);
    (void)doc.version();
    (void)doc.role();
    (void)doc.nextId();
    (void)doc.teachers();
    (void)doc.studentNames();
    (void)doc.students();
    (void)doc.lessons();
    (void)doc.rooms();
    (void)doc.groups();
    (void)doc.leads();
    (void)doc.transactions();
    (void)doc.highestRecordId();
    const IdAllocation ids = doc.allocateIds(3);
    check(ids.first >= 1);
    (void)doc.toJson();
    return 0;
}
