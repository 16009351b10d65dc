// Decodes a notes file from arbitrary bytes. Whatever is accepted must
// survive a save and a load unchanged, and must be JSON to Qt's parser too
// (the reader is stricter, never laxer).
#include "core/notes/NoteRepository.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto stack = NoteRepository::decode(bytes);
    if (!stack) return 0;
    QJsonParseError error;
    QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) std::abort();
    const QByteArray saved = NoteRepository::encode(*stack);
    const auto reloaded = NoteRepository::decode(saved);
    if (!reloaded || NoteRepository::encode(*reloaded) != saved) std::abort();
    if (reloaded->currentIndex() != stack->currentIndex() || reloaded->count() != stack->count())
        std::abort();
    return 0;
}
