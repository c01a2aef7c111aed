/*
 * Queues each request with its callback and pairs replies with requests strictly in the order they
 * were sent.
 */
#include "service/client/faketransport.h"

namespace service {

std::optional<QByteArray> SentRequest::header(const QByteArray &name) const
{
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return std::nullopt;
}

void FakeTransport::send(const QByteArray &method, const QUrl &url, const Headers &headers,
                         const QByteArray &body, Done done)
{
    SentRequest r{method, url, headers, body};
    // `sent` takes its copy first, because the next line moves `r` away.
    sent << r;
    m_pending.push_back({std::move(r), std::move(done)});
}

bool FakeTransport::answer(Reply reply)
{
    if (m_pending.empty())
        return false;
    // Taken off the queue before the callback runs, since the callback may call send() and append
    // to `m_pending`.
    Pending p = std::move(m_pending.front());
    m_pending.pop_front();
    p.done(std::move(reply));
    return true;
}

int FakeTransport::flush()
{
    int n = 0;
    while (!m_pending.empty() && !m_script.empty()) {
        Reply r = std::move(m_script.front());
        m_script.pop_front();
        answer(std::move(r));
        ++n;
    }
    return n;
}

} // namespace service
