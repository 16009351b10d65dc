// Engines of the text-file windows: .env masks, syntax spans, the JSON check
// and the text-file codec.
#include "ProbeInvocation.h"

#include "core/textfile/EnvMasking.h"
#include "core/textfile/JsonValidator.h"
#include "core/textfile/SyntaxHighlighter.h"
#include "core/textfile/SyntaxLanguage.h"
#include "core/textfile/TextFileCodec.h"

namespace {

int envCommand(ProbeInvocation &inv)
{
    inv.finish();
    const QString text = inv.readText();
    // Every mask gives one line holding two ranges: the masked value and the whole line that
    // contains it.
    const auto masks = inv.repeated([&] { return EnvMasking::masks(text); });
    for (const EnvMaskSpan &m : masks) {
        JsonWriter w;
        w.beginObject();
        w.key("value").range(m.valueRange.location, m.valueRange.length);
        w.key("line").range(m.lineRange.location, m.lineRange.length);
        w.endObject();
        inv.writeLine(w);
    }
    return 0;
}

int syntaxCommand(ProbeInvocation &inv)
{
    const auto name = inv.option(QStringLiteral("--name"));
    if (!name) ProbeInvocation::usage(QStringLiteral("--name FILENAME is required"));
    inv.finish();
    const QString text = inv.readText();
    // The language is detected once from the file name and the text, outside repeated(), so only
    // highlighting runs --repeat times.
    const SyntaxLanguage language = SyntaxLanguage::detect(*name, text);
    const auto spans = inv.repeated([&] { return SyntaxHighlighter::spans(text, language); });
    JsonWriter head;
    // The language line is always printed first, even when there are no spans.
    head.beginObject().key("language").value(QString(language.name())).endObject();
    inv.writeLine(head);
    for (const SyntaxSpan &span : spans) {
        JsonWriter w;
        w.beginObject();
        w.key("style").value(QString(syntaxStyleName(span.style)));
        w.key("range").range(span.range.location, span.range.length);
        w.endObject();
        inv.writeLine(w);
    }
    return 0;
}

int jsonCommand(ProbeInvocation &inv)
{
    const bool jsonc = inv.flag(QStringLiteral("--jsonc"));
    inv.finish();
    const QString text = inv.readText();
    // validate returns the first problem or nothing; valid input prints no line at all.
    const auto issue = inv.repeated([&] { return JsonValidator::validate(text, jsonc); });
    if (issue) {
        JsonWriter w;
        w.beginObject();
        w.key("offset").value(qint64(issue->offset));
        w.key("line").value(qint64(issue->line));
        w.key("column").value(qint64(issue->column));
        w.key("message").value(issue->message);
        w.endObject();
        inv.writeLine(w);
    }
    return 0;
}

int codecCommand(ProbeInvocation &inv)
{
    // The mode is the first argument that does not start with "--"; options given for the other
    // mode are left over and rejected by finish().
    const QString mode = inv.positional("decode|encode");
    if (mode == u"decode") {
        inv.finish();
        const QByteArray bytes = inv.readBytes();
        const auto result = inv.repeated([&] { return TextFileCodec::decode(bytes); });
        JsonWriter w;
        w.beginObject();
        // A decode error replaces the text, lineEnding and bom keys rather than appearing beside
        // them.
        if (result.error) {
            w.key("error").value(QString(TextFileCodec::decodeErrorName(*result.error)));
        } else {
            w.key("text").value(result.text);
            w.key("lineEnding")
                .value(QString(TextFileFormat::lineEndingName(result.format.lineEnding)));
            w.key("bom").value(result.format.hasBom);
        }
        w.endObject();
        inv.writeLine(w);
        return 0;
    }
    if (mode != u"encode")
        ProbeInvocation::usage(QStringLiteral("codec needs decode or encode, not %1").arg(mode));
    TextFileFormat format;
    // The line ending defaults to lf; any value other than lf or crlf is a usage error.
    const QString ending = inv.option(QStringLiteral("--format"), QStringLiteral("lf"));
    if (ending == u"crlf")
        format.lineEnding = TextFileFormat::LineEnding::crlf;
    else if (ending != u"lf")
        ProbeInvocation::usage(QStringLiteral("--format must be lf or crlf"));
    // --bom accepts only 0 or 1 and defaults to 0, meaning no BOM.
    format.hasBom = inv.intOption(QStringLiteral("--bom"), 0, 1).value_or(0) == 1;
    inv.finish();
    const QString text = inv.readText();
    const QByteArray bytes = inv.repeated([&] { return TextFileCodec::encode(text, format); });
    // The encoded bytes go out raw, with no newline added; writeRaw writes nothing for an empty
    // result.
    inv.writeRaw(bytes);
    return 0;
}

} // namespace

ONDREL_PROBE_COMMAND("env", "< TEXT: one line per .env mask {value, line}", envCommand);
ONDREL_PROBE_COMMAND("syntax", "--name FILENAME < TEXT: the language, then one line per span",
                     syntaxCommand);
ONDREL_PROBE_COMMAND("json", "[--jsonc] < TEXT: the first JSON error, nothing when valid",
                     jsonCommand);
ONDREL_PROBE_COMMAND("codec",
                     "decode < BYTES | encode [--format lf|crlf] [--bom 0|1] < TEXT: "
                     "text-file decoding and encoding",
                     codecCommand);
