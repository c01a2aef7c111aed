#pragma once
// `kavri-crm --document FILE`: an account document from a JSON file (such as a backup),
// shown in the window without any service. The session talks to a stand-in that serves
// the file's document and version and refuses every save, so a change is shown in a
// message box as not saved and the file's document comes back.

#include "service/client/transport.h"
#include "service/json/value.h"

#include <QString>

#include <optional>

namespace documentfile {

// The document held by the file; nullopt with *error when it cannot be read, is not
// JSON or is not an object.
std::optional<json::Value> read(const QString &path, QString *error);

// What a change meets: "Документ открыт из файла только для просмотра — изменения не сохраняются".
QString notSavedText();

} // namespace documentfile

class DocumentFileTransport final : public service::Transport {
public:
    explicit DocumentFileTransport(const json::Value &document);

    void send(const QByteArray &method, const QUrl &url, const service::Headers &headers,
              const QByteArray &body, Done done) override;

private:
    QByteArray m_document;
    QByteArray m_version;
};
