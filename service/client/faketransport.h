#pragma once
// A scripted transport for tests: it records every request and answers them only when
// the test says so, either one at a time (answer) or from a queue of scripted replies
// (flush), so the order of events is fully under the test's control.

#include "service/client/transport.h"

#include <deque>
#include <optional>

namespace service {

struct SentRequest {
    QByteArray method;
    QUrl url;
    Headers headers;
    QByteArray body;

    QString path() const { return url.path(); }
    std::optional<QByteArray> header(const QByteArray &name) const;
};

class FakeTransport final : public Transport {
public:
    void send(const QByteArray &method, const QUrl &url, const Headers &headers,
              const QByteArray &body, Done done) override;

    static Reply json(const QByteArray &body, int status = 200) { return {status, body, {}, {}}; }
    static Reply failure(const QString &text) { return {0, {}, text, {}}; }

    // Requests not answered yet, oldest first.
    int pendingCount() const { return int(m_pending.size()); }
    const SentRequest &pending(int i = 0) const { return m_pending.at(size_t(i)).request; }
    // Answers the oldest pending request. Returns false when none is pending.
    bool answer(Reply reply);
    // Scripted replies: flush() answers pending requests from the script, oldest first,
    // including those sent while answering, until either runs out.
    void enqueue(Reply reply) { m_script.push_back(std::move(reply)); }
    int flush();
    int scriptLeft() const { return int(m_script.size()); }

    QList<SentRequest> sent;   // every request ever sent, in order

private:
    struct Pending {
        SentRequest request;
        Done done;
    };
    std::deque<Pending> m_pending;
    std::deque<Reply> m_script;
};

} // namespace service
