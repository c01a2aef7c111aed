// The difference apply the service runs on what a client sends. The input is a base
// document and a patch, separated by the first NUL byte (no NUL: the patch alone, on an
// empty object). Whatever applies must come back through diff() to the same result, and
// the patch read as a document of its own must be reached from the base through diff()
// (the service writes its journal that way).
#include "service/json/diff.h"
#include "service/json/value.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    const char *nul = static_cast<const char *>(std::memchr(text, 0, size));
    std::optional<json::Value> base = json::Value::object();
    std::string_view patchText(text, size);
    if (nul) {
        base = json::parse(std::string_view(text, std::size_t(nul - text)));
        patchText = std::string_view(nul + 1, size - std::size_t(nul - text) - 1);
    }
    const std::optional<json::Value> patch = json::parse(patchText);
    if (!base || !patch)
        return 0;
    const std::optional<json::Value> reached = json::applyDiff(*base, json::diff(*base, *patch));
    if (!reached || !(*reached == *patch))
        std::abort();
    QString error;
    const std::optional<json::Value> next = json::applyDiff(*base, *patch, &error);
    if (!next) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const json::Value back = json::diff(*base, *next);
    const std::optional<json::Value> again = json::applyDiff(*base, back);
    if (!again || !(*again == *next))
        std::abort();
    (void)json::stringify(*next);
    return 0;
}
