/*
 * A read-only device that inflates a zlib stream after a four-byte big-endian declared size.
 * Stream holds the zlib state and feeds it the input in pieces that fit zlib's counters. readData
 * never gives more than the declared size, and EndsWhereDeclared then checks that the stream ends
 * exactly there with all input used. Once a failure is seen, reads return -1.
 */
#include "tools/reports/UnpackingDevice.h"

#include <QtEndian>
#include <algorithm>
#include <limits>
#include <zlib.h>

namespace {

constexpr qsizetype SizeBytes = 4;

} // namespace

struct UnpackingDevice::Stream
{
    z_stream zlib{};
    QByteArrayView input;
    // Of the input, how much was handed to zlib so far.
    qsizetype handed = 0;
    bool ready = false;

    ~Stream()
    {
        if (ready)
            inflateEnd(&zlib);
    }

    void feed()
    {
        // Refills only once zlib has taken all it was given. Each piece is at most uInt's maximum,
        // because avail_in is a uInt.
        if (zlib.avail_in > 0 || handed == input.size())
            return;
        const qsizetype chunk = std::min<qsizetype>(input.size() - handed, std::numeric_limits<uInt>::max());
        zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + handed));
        zlib.avail_in = uInt(chunk);
        handed += chunk;
    }

    bool inputUsedUp() const { return zlib.avail_in == 0 && handed == input.size(); }

    // Unpacks up to room bytes to out; zlib's result, and in *produced how many bytes came.
    int unpackInto(char* out, uInt room, qint64* produced)
    {
        feed();
        zlib.next_out = reinterpret_cast<Bytef*>(out);
        zlib.avail_out = room;
        const int result = inflate(&zlib, Z_NO_FLUSH);
        *produced = room - zlib.avail_out;
        return result;
    }
};

UnpackingDevice::UnpackingDevice(QByteArrayView packed) : m_stream(std::make_unique<Stream>())
{
    // With fewer than four bytes, ready stays false, so the device fails from the start.
    if (packed.size() >= SizeBytes) {
        m_declared = qFromBigEndian<quint32>(packed.data());
        m_stream->input = packed.sliced(SizeBytes);
        m_stream->ready = inflateInit(&m_stream->zlib) == Z_OK;
    }
    m_failed = !m_stream->ready;
    // The device is opened even when it has failed, so reads report -1 rather than a device that
    // is not open.
    open(QIODevice::ReadOnly);
}

UnpackingDevice::~UnpackingDevice() = default;

bool UnpackingDevice::seek(qint64 pos)
{
    // Only a seek to the current position succeeds; inflating cannot go back.
    return pos == this->pos() && QIODevice::seek(pos);
}

qint64 UnpackingDevice::readData(char* data, qint64 maxSize)
{
    if (m_failed)
        return -1;
    // The declared size caps every read, so bytes past it are never returned.
    const qint64 wanted = std::min(maxSize, m_declared - m_unpacked);
    qint64 produced = 0;
    while (produced < wanted && !m_ended) {
        const qint64 room = std::min<qint64>(wanted - produced, std::numeric_limits<uInt>::max());
        qint64 came = 0;
        const int result = m_stream->unpackInto(data + produced, uInt(room), &came);
        produced += came;
        if (result == Z_STREAM_END) {
            m_ended = true;
        } else if (result != Z_OK) {
            // Damaged, or cut short: nothing more comes of it.
            m_failed = true;
            break;
        }
    }
    m_unpacked += produced;
    // Bytes read before a failure are still returned. Because m_failed is now set, the next call
    // gives -1.
    return produced > 0 || !m_failed ? produced : -1;
}

qint64 UnpackingDevice::writeData(const char*, qint64)
{
    return -1;
}

bool UnpackingDevice::EndsWhereDeclared()
{
    if (m_failed || m_unpacked != m_declared)
        return false;
    if (!m_ended) {
        // One more byte asked for: the stream must end without giving it.
        char extra = 0;
        qint64 came = 0;
        // One byte is asked for past the declared size. Only Z_STREAM_END with nothing produced
        // means the stream ends exactly there; anything else means it is longer or damaged.
        m_ended = m_stream->unpackInto(&extra, 1, &came) == Z_STREAM_END && came == 0;
        if (!m_ended)
            m_failed = true;
    }
    // All input must also be used up, so bytes left after the stream's end fail the check.
    return m_ended && m_stream->inputUsedUp();
}
