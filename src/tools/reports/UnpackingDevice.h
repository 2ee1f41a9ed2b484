// The bytes that qCompress packed, unpacked as they are read, never beyond the size the packed bytes
// declare: a reader can weigh what the bytes still to come can hold before it makes anything of
// them, and the whole unpacked body is never held at once.
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <memory>

class UnpackingDevice : public QIODevice
{
public:
    // packed: what qCompress made, the unpacked size (32 bits, big-endian) first. It must outlive
    // the device. The device opens for reading at once.
    explicit UnpackingDevice(QByteArrayView packed);
    ~UnpackingDevice() override;

    // The size the packed bytes declare for what they hold (0 when they declare none).
    qint64 size() const override { return m_declared; }
    bool isSequential() const override { return false; }
    // Reading only goes forward.
    bool seek(qint64 pos) override;

    // Every byte declared was read, and the packed bytes end exactly there: they hold nothing more
    // and nothing less than they declare.
    bool EndsWhereDeclared();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    struct Stream;

    std::unique_ptr<Stream> m_stream;
    qint64 m_declared = 0;
    qint64 m_unpacked = 0;
    bool m_failed = false;
    bool m_ended = false;
};
