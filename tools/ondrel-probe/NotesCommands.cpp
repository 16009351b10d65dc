// notes-load and notes-save: the notes file as NoteRepository reads and writes it.
#include "ProbeInvocation.h"

#include "core/json/IsoDateTime.h"
#include "core/notes/NoteRepository.h"
#include "core/text/Utf8.h"

#include <QFileInfo>

namespace {

const char *kindName(NoteRepository::LoadResult::Kind kind)
{
    switch (kind) {
    case NoteRepository::LoadResult::Fresh:
        return "fresh";
    case NoteRepository::LoadResult::Loaded:
        return "loaded";
    case NoteRepository::LoadResult::Recovered:
        return "recovered";
    }
    // Every enumerator returns above, so falling out of the switch is marked unreachable.
    Q_UNREACHABLE();
}

int notesLoad(ProbeInvocation &probe)
{
    // A failed load moves the file aside.
    probe.refuseRepeat();
    const QDateTime now = probe.now();
    const QString path = probe.positional("PATH");
    probe.finish();

    JsonWriter out;
    out.beginObject();
    try {
        // Any NoteFileError from construction or load is caught below and printed as {"error":
        // ...}, and the exit status is still 0.
        const auto result = NoteRepository(path).load(now);
        const NoteStack &stack = result.stack();
        out.key("result").value(kindName(result.kind()));
        out.key("backup");
        if (result.kind() == NoteRepository::LoadResult::Recovered)
            out.value(QFileInfo(result.backupPath()).fileName());
        else
            out.null();
        out.key("current").value(qint64(stack.currentIndex()));
        out.key("notes").beginArray();
        for (const Note &note : stack.notes()) {
            out.beginObject();
            out.key("id").value(note.id.toString(QUuid::WithoutBraces).toUpper());
            out.key("text").value(note.text);
            out.key("createdAt").value(IsoDateTime::format(note.createdAt));
            out.key("modifiedAt").value(IsoDateTime::format(note.modifiedAt));
            out.endObject();
        }
        out.endArray();
    } catch (const NoteFileError &error) {
        out.key("error").value(error.message());
    }
    out.endObject();
    probe.writeLine(out);
    return 0;
}

int notesSave(ProbeInvocation &probe)
{
    probe.finish();
    const QByteArray input = probe.readBytes();
    // Bytes that are not valid UTF-8 are a usage error; the decoded text is not used, because the
    // repository decodes the raw bytes itself.
    if (!Utf8::decodeStrict(input))
        ProbeInvocation::usage(QStringLiteral("stdin is not valid UTF-8"));
    QString error;
    // error is captured by reference, so after the repeats it holds the message from the last run.
    const auto bytes = probe.repeated([&]() -> std::optional<QByteArray> {
        const auto stack = NoteRepository::decode(input, &error);
        if (!stack) return std::nullopt;
        return NoteRepository::encode(*stack);
    });
    if (!bytes) {
        JsonWriter out;
        out.beginObject().key("error").value(error).endObject();
        probe.writeLine(out);
        return 0;
    }
    // On success the re-encoded file is written raw, with no trailing newline.
    probe.writeRaw(*bytes);
    return 0;
}

} // namespace

ONDREL_PROBE_COMMAND("notes-load", "[--now ISO8601] PATH", notesLoad);
ONDREL_PROBE_COMMAND("notes-save", "< notes file", notesSave);
