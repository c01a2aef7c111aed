/*
 * Packs a whole buffer into one gzip member in a single call, and unpacks a gzip stream piece by
 * piece. The unpacking side keeps its zlib state, running output total and end-of-member flag
 * between feed() calls, passing output to the sink as it appears. After the last piece, complete()
 * tells a finished stream from a truncated one.
 */
#include "server/gzip.h"

#include <limits>

namespace kavri::server::gzip {

namespace {

// windowBits 15 plus 16: a gzip header and trailer instead of zlib's.
constexpr int kGzipWindow = 15 + 16;

} // namespace

QByteArray compress(const char *data, qsizetype size, int level)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&z, uLong(size))), Qt::Uninitialized);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    // zlib counts in uInt: bodies above 4 GiB go in slices.
    int rc = Z_OK;
    qsizetype left = size;
    // The body runs at least once, so empty input still yields a valid, empty gzip member.
    do {
        const uInt slice = uInt(std::min<qsizetype>(left, std::numeric_limits<uInt>::max()));
        z.avail_in = slice;
        left -= slice;
        rc = deflate(&z, left > 0 ? Z_NO_FLUSH : Z_FINISH);
    } while (left > 0 && rc == Z_OK);
    // Z_OK is not enough here: only Z_STREAM_END means the trailer was written. Failure gives an
    // empty array.
    const bool ok = rc == Z_STREAM_END;
    out.resize(ok ? qsizetype(z.total_out) : 0);
    deflateEnd(&z);
    return ok ? out : QByteArray();
}

Inflater::Inflater(qint64 limit) : m_limit(limit)
{
    m_ready = inflateInit2(&m_z, kGzipWindow) == Z_OK;
}

Inflater::~Inflater()
{
    if (m_ready)
        inflateEnd(&m_z);
}

Inflater::Result Inflater::feed(const char *data, qsizetype size, const Sink &sink)
{
    if (!m_ready)
        return Result::Corrupt;
    char out[64 * 1024];
    m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    while (size > 0) {
        const uInt slice = uInt(std::min<qsizetype>(size, 1 << 30));
        m_z.avail_in = slice;
        // The reset waits for further input, so complete() stays true when nothing follows the
        // member.
        if (m_ended) {
            // Another member may follow; anything else after the end is not gzip.
            if (inflateReset(&m_z) != Z_OK)
                return Result::Corrupt;
            m_ended = false;
        }
        int rc = Z_OK;
        do {
            m_z.next_out = reinterpret_cast<Bytef *>(out);
            m_z.avail_out = sizeof out;
            rc = inflate(&m_z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return Result::Corrupt;
            const qsizetype made = qsizetype(sizeof out - m_z.avail_out);
            m_total += made;
            // Checked before the sink runs, so the piece that crosses the limit is not delivered.
            // The total spans all members and calls.
            if (m_total > m_limit)
                return Result::TooLarge;
            if (made > 0 && !sink(out, made))
                return Result::Corrupt;
            if (rc == Z_BUF_ERROR && made == 0)
                break;   // no progress: wants more input
        } while (rc != Z_STREAM_END && (m_z.avail_in > 0 || m_z.avail_out == 0));
        // A member can end mid-slice: with 100 bytes given and 40 left in avail_in, used is 60 and
        // the next round starts at the remaining 40.
        const qsizetype used = qsizetype(slice - m_z.avail_in);
        size -= used;
        if (rc == Z_STREAM_END) {
            m_ended = true;
        } else if (used == 0) {
            break;
        }
    }
    return Result::More;
}

} // namespace kavri::server::gzip
