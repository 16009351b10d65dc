/*
 * Hashes bytes in fixed 64 KiB blocks, so the way the input is cut never changes the result. add
 * keeps the start of a block in m_partial until the block is full, and mixes each full block into
 * m_state with a seeded qHashBits. result then mixes in the leftover bytes and the total length.
 */
#include "core/io/ContentHash.h"

#include <QHashFunctions>

namespace {
constexpr qsizetype blockSize = 64 * 1024;
}

void ContentHash::mix(QByteArrayView block)
{
    m_state = quint64(qHashBits(block.data(), size_t(block.size()), size_t(m_state)));
}

void ContentHash::add(QByteArrayView bytes)
{
    m_total += bytes.size();
    if (!m_partial.isEmpty()) {
        // With 40 KiB waiting and 100 KiB added, 24 KiB completes the block. Of the remaining 76
        // KiB, one full block is mixed and 12 KiB waits.
        const qsizetype take = qMin(blockSize - m_partial.size(), bytes.size());
        m_partial.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (m_partial.size() < blockSize) return;
        mix(m_partial);
        m_partial.clear();
    }
    while (bytes.size() >= blockSize) {
        mix(bytes.first(blockSize));
        bytes = bytes.sliced(blockSize);
    }
    if (!bytes.isEmpty()) m_partial.append(bytes);
}

quint64 ContentHash::result() const
{
    quint64 state = m_state;
    if (!m_partial.isEmpty())
        state = quint64(qHashBits(m_partial.constData(), size_t(m_partial.size()), size_t(state)));
    // The length too: a block of zeros must not vanish.
    return quint64(qHash(quint64(m_total), size_t(state)));
}

quint64 ContentHash::of(QByteArrayView bytes)
{
    ContentHash hash;
    hash.add(bytes);
    return hash.result();
}
