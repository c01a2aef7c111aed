// JSON text -> Value, on simdjson's DOM parser.
//
// Tree building dominates the cost for large documents, so the builder avoids
// allocations where it can: member names and short strings repeat a lot in an account
// (field names, dates, times, statuses, categories), and each distinct text is turned
// into a QString once per parse and then shared.

#include "service/json/value.h"
#include "service/json/exactparse.h"

#include <simdjson.h>

#include <unordered_map>
#include <unordered_set>

namespace json {

namespace {

namespace dom = simdjson::dom;

// Strings up to this many UTF-8 bytes are shared within one parse.
constexpr std::size_t kInternLimit = 32;

class Builder {
public:
    Value build(dom::element e) { return element(e); }

private:
    QString intern(std::string_view s)
    {
        auto it = m_strings.find(s);
        if (it != m_strings.end())
            return it->second;
        QString q = QString::fromUtf8(s.data(), qsizetype(s.size()));
        m_strings.emplace(s, q);
        return q;
    }

    QString string(std::string_view s)
    {
        if (s.size() <= kInternLimit)
            return intern(s);
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }

    Value element(dom::element e)
    {
        switch (e.type()) {
        case dom::element_type::ARRAY: {
            dom::array a;
            if (e.get_array().get(a))
                return {};
            Array out;
            out.reserve(a.size());
            for (dom::element child : a)
                out.push_back(element(child));
            return Value(std::move(out));
        }
        case dom::element_type::OBJECT: {
            dom::object o;
            if (e.get_object().get(o))
                return {};
            return object(o);
        }
        case dom::element_type::INT64: {
            int64_t i = 0;
            if (e.get_int64().get(i))
                return {};
            return Value(double(i));
        }
        case dom::element_type::UINT64: {
            uint64_t u = 0;
            if (e.get_uint64().get(u))
                return {};
            return Value(double(u));
        }
        case dom::element_type::DOUBLE: {
            double d = 0;
            if (e.get_double().get(d))
                return {};
            return Value(d);
        }
        case dom::element_type::STRING: {
            std::string_view s;
            if (e.get_string().get(s))
                return {};
            return Value(string(s));
        }
        case dom::element_type::BOOL: {
            bool b = false;
            if (e.get_bool().get(b))
                return {};
            return Value(b);
        }
        case dom::element_type::NULL_VALUE:
            return {};
        }
        return {};
    }

    Value object(dom::object o)
    {
        Members out;
        out.reserve(o.size());
        // Every key is interned, so equal keys share their text: a duplicate is found by
        // comparing data pointers. Large objects (e.g. id -> name maps) use a hash set.
        std::unordered_map<const QChar *, std::size_t> index;
        for (dom::key_value_pair field : o) {
            QString key = intern(field.key);
            Value v = element(field.value);
            std::size_t found = out.size();
            if (out.size() < 64) {
                for (std::size_t i = 0; i < out.size(); ++i) {
                    if (out[i].first.constData() == key.constData()) {
                        found = i;
                        break;
                    }
                }
            } else {
                if (index.empty()) {
                    for (std::size_t i = 0; i < out.size(); ++i)
                        index.emplace(out[i].first.constData(), i);
                }
                auto it = index.find(key.constData());
                if (it != index.end())
                    found = it->second;
                else
                    index.emplace(key.constData(), out.size());
            }
            // As in JavaScript, a repeated key keeps its first place and its last value.
            if (found < out.size())
                out[found].second = std::move(v);
            else
                out.emplace_back(std::move(key), std::move(v));
        }
        return Value(std::move(out));
    }

    std::unordered_map<std::string_view, QString> m_strings;
};

QString describe(simdjson::error_code code)
{
    switch (code) {
    case simdjson::EMPTY:
        return QStringLiteral("empty input: no JSON value");
    case simdjson::DEPTH_ERROR:
        return QStringLiteral("nesting deeper than %1 levels").arg(kMaxDepth);
    case simdjson::UTF8_ERROR:
        return QStringLiteral("the text is not valid UTF-8");
    case simdjson::UNCLOSED_STRING:
        return QStringLiteral("a string is not closed");
    case simdjson::STRING_ERROR:
        return QStringLiteral("a string has an invalid escape or control character");
    case simdjson::NUMBER_ERROR:
        return QStringLiteral("a number is malformed or out of range");
    case simdjson::CAPACITY:
        return QStringLiteral("the text is too large");
    case simdjson::MEMALLOC:
        return QStringLiteral("out of memory");
    default:
        return QStringLiteral("invalid JSON: %1").arg(QString::fromUtf8(simdjson::error_message(code)));
    }
}

std::optional<Value> parseText(const char *data, std::size_t size, bool padded, ParseError *error)
{
    auto fail = [error](simdjson::error_code code) -> std::optional<Value> {
        if (error)
            error->message = describe(code);
        return std::nullopt;
    };
    dom::parser parser;
    // Sets the nesting limit; simdjson's own stages are iterative, so a deep input
    // ends in DEPTH_ERROR instead of exhausting the stack, and the builder's recursion
    // is bounded by the same limit.
    if (auto code = parser.allocate(std::max<std::size_t>(size, 64), kMaxDepth))
        return fail(code);
    dom::element root;
    if (auto code = parser.parse(data, size, !padded).get(root)) {
        if (code == simdjson::MEMALLOC || code == simdjson::CAPACITY)
            return fail(code);
        // simdjson is stricter than JSON.parse in a few corners, and vaguer about where
        // a text is broken: the exact reader settles both.
        return detail::parseExact(std::string_view(data, size), error);
    }
    Builder builder;
    return builder.build(root);
}

} // namespace

std::optional<Value> parse(std::string_view utf8, ParseError *error)
{
    return parseText(utf8.data(), utf8.size(), false, error);
}

std::optional<Value> parse(const QByteArray &utf8, ParseError *error)
{
    // Spare capacity past the end lets simdjson read in place instead of copying.
    const bool padded = utf8.capacity() - utf8.size() >= qsizetype(simdjson::SIMDJSON_PADDING);
    return parseText(utf8.constData(), std::size_t(utf8.size()), padded, error);
}

} // namespace json
