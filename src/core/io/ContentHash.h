#pragma once

#include <QByteArray>
#include <QByteArrayView>

// A 64-bit hash of a stream of bytes that does not depend on how the stream
// was cut into pieces (bytes are hashed in blocks of a fixed size), so that
// the bytes written in pieces and the same bytes read back in one go hash
// alike. Several GB/s: a 20 MB notes file costs a few milliseconds. Tells
// whether a file's bytes changed within one process; not for adversaries.
class ContentHash {
public:
    void add(QByteArrayView bytes);
    quint64 result() const;

    static quint64 of(QByteArrayView bytes);

private:
    void mix(QByteArrayView block);

    QByteArray m_partial; // the start of the next block
    quint64 m_state = 0x9e3779b97f4a7c15;
    qint64 m_total = 0;
};
