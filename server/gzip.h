#pragma once
// gzip (RFC 1952) for HTTP bodies: replies compressed whole, request bodies inflated as
// they arrive with a hard cap on what they may grow to.

#include <QByteArray>

#include <zlib.h>

#include <functional>

namespace kavri::server::gzip {

// One gzip member holding `size` bytes of `data`. Level 1: a whole studio (18 MB of
// JSON) shrinks about 6.5 times in some 60 ms, where level 6 would take three times as long
// for a third less.
QByteArray compress(const char *data, qsizetype size, int level = 1);

// Inflates a gzip stream fed in pieces of any size (concatenated members too).
class Inflater {
public:
    enum class Result { More, TooLarge, Corrupt };
    // Takes each inflated piece; false stops the stream (the sink could not keep it).
    using Sink = std::function<bool(const char *data, qsizetype size)>;

    explicit Inflater(qint64 limit);
    ~Inflater();
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // TooLarge once more than `limit` bytes come out; Corrupt for anything that is not gzip,
    // and when the sink refuses (the caller knows why).
    Result feed(const char *data, qsizetype size, const Sink &sink);
    // True when the input ended where a member ended.
    bool complete() const { return m_ended; }
    qint64 produced() const { return m_total; }

private:
    z_stream m_z{};
    qint64 m_limit;
    qint64 m_total = 0;
    bool m_ended = false;
    bool m_ready = false;
};

} // namespace kavri::server::gzip
