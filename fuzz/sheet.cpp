// The sheet -> students mapping on any bytes: what the import dialog does with a chosen
// file (format by content, preview, guessed columns, duplicates against a studio with
// students, records and their addition), and the --dump-sheet text.
#include "records/import/studentimport.h"
#include "service/json/value.h"

#include <cstdlib>

namespace {

const AccountDocument &studio()
{
    static const AccountDocument doc = AccountDocument::fromServiceReply(*json::parse(std::string_view(
        R"({"students":[{"id":1,"name":"Анна Петрова","phone":"+79990000001","balance":2},)"
        R"({"id":2,"name":" иван ","phone":"123"},{"id":"x","name":null,"phone":5}],"next_id":3,"version":4})")));
    return doc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const AccountDocument &doc = studio();
    const studentimport::Opened opened = studentimport::openFile(doc, bytes);
    if (opened.preview) {
        const studentimport::Preview &p = *opened.preview;
        (void)studentimport::moreRowsText(int(p.sheet.rows.size()));
        (void)studentimport::duplicatesWarning(int(p.duplicates.size()));
        // Every column as the name once, besides the guessed mapping.
        std::vector<studentimport::Mapping> mappings{p.mapping};
        for (const QString &h : p.sheet.headers) {
            studentimport::Mapping m = p.mapping;
            m[studentimport::Field::Name] = h;
            m[studentimport::Field::Balance] = h;
            mappings.push_back(m);
            if (mappings.size() > 4)
                break;
        }
        for (const studentimport::Mapping &m : mappings) {
            const auto records = studentimport::buildRecords(doc, p.sheet, m);
            if (!records)
                continue;
            const studentimport::Added added = studentimport::addRecords(doc, *records);
            if (added.kept + added.skipped != int(records->size()))
                std::abort();
            (void)added.document.toJson();
        }
    } else if (opened.message.isEmpty()) {
        std::abort();
    }
    QString message;
    const std::optional<QByteArray> dump = studentimport::dumpSheet(bytes, &message);
    if (dump.has_value() != opened.preview.has_value())
        std::abort();
    if (dump && !json::parse(*dump))
        std::abort();
    return 0;
}
