// Note evaluation commands: Markdown spans.
#include "ProbeInvocation.h"

#include "core/MarkdownParser.h"

namespace {

int spansCommand(ProbeInvocation &probe)
{
    probe.finish();
    const QString text = probe.readText();
    const auto spans = probe.repeated([&] { return MarkdownParser::spans(text); });
    for (const MarkdownSpan &span : spans) {
        JsonWriter json;
        json.beginObject().key("style").value(span.style.name());
        json.key("range").range(span.range.location, span.range.length);
        if (span.style.kind() == MarkdownStyle::Kind::heading)
            json.key("level").value(span.style.level());
        else if (span.style.kind() == MarkdownStyle::Kind::task)
            json.key("checked").value(span.style.checked());
        json.endObject();
        probe.writeLine(json);
    }
    return 0;
}

} // namespace

ONDREL_PROBE_COMMAND("spans", "[--repeat N] < note", spansCommand);
