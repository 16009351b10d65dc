// Exchange-rate commands: the central bank's daily document.
#include "ProbeInvocation.h"

#include "core/calc/EcbRates.h"
#include "core/json/IsoDateTime.h"

namespace {

// stdin: the XML document, as raw bytes (it names its own encoding). Prints
// the rates as one compact line of the cache JSON, or nothing when the
// document yields none.
int ratesParse(ProbeInvocation &probe)
{
    QDateTime fetchedAt = QDateTime::currentDateTimeUtc();
    if (const auto text = probe.option(QStringLiteral("--fetched-at"))) {
        const auto parsed = IsoDateTime::parse(*text);
        if (!parsed)
            ProbeInvocation::usage(
                QStringLiteral("--fetched-at must be ISO 8601 with Z or an offset: %1").arg(*text));
        fetchedAt = *parsed;
    }
    probe.finish();
    const QByteArray document = probe.readBytes();
    const auto rates = probe.repeated([&] { return EcbRates::parse(document, fetchedAt); });
    if (!rates) return 0;
    try {
        probe.writeLine(EcbRates::encode(*rates, true));
    } catch (const EcbRates::EncodeError &e) {
        // Parsed rates are always finite: only a fetch time beyond year 9999
        // (or before year 1) in UTC gets here.
        ProbeInvocation::usage(
            QStringLiteral("--fetched-at cannot be written: %1").arg(QString::fromUtf8(e.what())));
    }
    return 0;
}

ONDREL_PROBE_COMMAND("rates-parse", "[--fetched-at ISO8601] < document.xml", ratesParse);

} // namespace
