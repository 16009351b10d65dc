// Note evaluation commands: results of a note, keyword summary, Markdown spans.
#include "ProbeInvocation.h"

#include "core/calc/EcbRates.h"
#include "core/eval/CalcEngine.h"
#include "core/eval/KeywordCalculator.h"
#include "core/markdown/MarkdownParser.h"

#include <QFile>

namespace {

// A rates file as the rate cache stores it.
CurrencyRates readRates(const QString &path)
{
    // A file that cannot be opened is an I/O error, while a readable file that does not decode as
    // rates is a usage error.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ProbeIoError(("cannot read " + path).toStdString());
    const auto rates = EcbRates::decode(file.readAll());
    if (!rates) ProbeInvocation::usage(QStringLiteral("not a rates file: %1").arg(path));
    return *rates;
}

// --locale, --tz, --now and --rates.
CalcContext context(ProbeInvocation &probe)
{
    const QString locale = probe.locale();
    const QTimeZone zone = probe.timeZone();
    const QDateTime now = probe.now();
    std::optional<CurrencyRates> rates;
    // Without --rates, the context gets no currency rates at all rather than an empty set.
    if (const auto path = probe.option(QStringLiteral("--rates"))) rates = readRates(*path);
    return CalcContext(now, CalcCalendar(zone), locale, rates);
}

int evalCommand(ProbeInvocation &probe)
{
    // context() consumes --locale, --tz, --now and --rates, so it has to run before
    // probe.finish(), or finish would reject them.
    const CalcContext ctx = context(probe);
    probe.finish();
    const QString text = probe.readText();
    const auto results =
        probe.repeated([&] { return CalcEngine::evaluate(text, ctx.locale, ctx); });
    for (const CalcResult &r : results) {
        JsonWriter json;
        json.beginObject().key("range").range(r.line.location, r.line.length);
        json.key("display").value(r.display).key("copy").value(r.copyText).endObject();
        probe.writeLine(json);
    }
    return 0;
}

int summaryCommand(ProbeInvocation &probe)
{
    const CalcContext ctx = context(probe);
    // --calculations accepts only 0 or 1, defaults to 1, and becomes a bool.
    const bool calculations = probe.intOption(QStringLiteral("--calculations"), 0, 1).value_or(1);
    probe.finish();
    const QString text = probe.readText();
    const auto summary =
        probe.repeated([&] { return KeywordCalculator::summarize(text, calculations, ctx); });
    // When there is no summary, nothing is printed and the exit status is still 0.
    if (!summary) return 0;
    JsonWriter json;
    json.beginObject().key("keyword").value(summary->keyword.rawValue().toString());
    json.key("items").value(qint64(summary->itemCount));
    json.key("checked").value(qint64(summary->checkedCount));
    json.key("result");
    // "result" is null when the summary has no result; the object keeps the same keys either way.
    if (const auto result = summary->result())
        json.value(*result);
    else
        json.null();
    json.key("values").beginArray();
    for (const LineValue &v : summary->values) {
        json.beginObject().key("range").range(v.line.location, v.line.length);
        json.key("value").value(v.value).endObject();
    }
    json.endArray().endObject();
    probe.writeLine(json);
    return 0;
}

int spansCommand(ProbeInvocation &probe)
{
    probe.finish();
    const QString text = probe.readText();
    const auto spans = probe.repeated([&] { return MarkdownParser::spans(text); });
    for (const MarkdownSpan &span : spans) {
        JsonWriter json;
        json.beginObject().key("style").value(span.style.name());
        json.key("range").range(span.range.location, span.range.length);
        // Only heading spans carry "level" and only task spans carry "checked"; every other style
        // prints just its style and range.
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

ONDREL_PROBE_COMMAND("eval",
                     "[--locale ID] [--tz IANA] [--now ISO8601] [--rates FILE] [--repeat N] < note",
                     evalCommand);
ONDREL_PROBE_COMMAND("summary",
                     "[--locale ID] [--tz IANA] [--now ISO8601] [--rates FILE] "
                     "[--calculations 0|1] [--repeat N] < note",
                     summaryCommand);
ONDREL_PROBE_COMMAND("spans", "[--repeat N] < note", spansCommand);
