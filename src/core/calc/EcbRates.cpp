#include "core/calc/EcbRates.h"

#include "core/json/IsoDateTime.h"
#include "core/json/JsonWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QXmlStreamReader>

#include <unicode/ustring.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace EcbRates {

namespace {

// The text-to-double conversion of a rate: an optional sign, then a decimal
// or hexadecimal ("0x1.8p1") number, nothing before or after.
std::optional<double> toDouble(QStringView text)
{
    if (text.isEmpty()) return std::nullopt;
    std::string ascii;
    ascii.reserve(size_t(text.size()));
    for (const QChar c : text) {
        if (c.unicode() > 0x7F) return std::nullopt;
        ascii.push_back(char(c.unicode()));
    }
    const char *p = ascii.data();
    const char *end = p + ascii.size();
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    auto format = std::chars_format::general;
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        format = std::chars_format::hex;
        p += 2;
    }
    // from_chars takes no sign of its own here: "+-1" and "--1" are not numbers.
    if (p == end || *p == '+' || *p == '-') return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(p, end, value, format);
    if (ptr != end) return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        return std::nullopt; // overflow or underflow: never a usable rate
    if (ec != std::errc()) return std::nullopt;
    return negative ? -value : value;
}

// False when a surrogate is unpaired: not Unicode text, so not well-formed
// XML, although the reader lets it through from some encodings.
bool isWellFormed(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

// Keys in Unicode code-point order, whatever the UTF-16 units say.
bool codePointLess(const QString &a, const QString &b)
{
    return u_strCompare(reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                        reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()), true) < 0;
}

QString formatFetchedAt(const QDateTime &fetchedAt)
{
    if (!fetchedAt.isValid()) throw EncodeError("fetch time is not a valid date");
    const QDateTime utc = fetchedAt.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    if (d.year() < 1 || d.year() > 9999) throw EncodeError("fetch time outside years 1 to 9999");
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second(), t.msec());
}

} // namespace

const QUrl &url()
{
    static const QUrl address = [] {
        const QUrl u(QStringLiteral("https://www.ecb.europa.eu") + QLatin1StringView(documentPath),
                     QUrl::StrictMode);
        if (!u.isValid() || u.scheme() != QLatin1StringView("https"))
            qFatal("EcbRates: invalid document address");
        return u;
    }();
    return address;
}

std::optional<CurrencyRates> parse(QByteArrayView document, const QDateTime &fetchedAt)
{
    // Raw bytes, so that the reader honours the document's own encoding.
    QXmlStreamReader reader(QByteArray::fromRawData(document.data(), document.size()));
    // With namespace processing an undeclared "x:Cube" aborts the whole read
    // and name() reports it as "Cube".
    reader.setNamespaceProcessing(false);

    std::optional<QString> date;
    QMap<QString, double> perEuro;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // The bank's document has no DTD; one would only bring entity
        // declarations, whose expansion a hostile document could blow up.
        if (token == QXmlStreamReader::DTD) break;
        if (token != QXmlStreamReader::StartElement || reader.qualifiedName() != u"Cube") continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        std::optional<QStringView> time, currency, rate;
        for (const QXmlStreamAttribute &attribute : attributes) {
            const QStringView name = attribute.qualifiedName();
            if (name == u"time")
                time = attribute.value();
            else if (name == u"currency")
                currency = attribute.value();
            else if (name == u"rate")
                rate = attribute.value();
        }
        // Such text could not be written back faithfully: treat it like
        // any other reading error and keep what came before.
        if ((time && !isWellFormed(*time)) || (currency && !isWellFormed(*currency)) ||
            (rate && !isWellFormed(*rate)))
            break;
        if (time) date = time->toString();
        if (currency && rate) {
            const auto number = toDouble(*rate);
            // A rate of zero, below zero or not finite converts nothing
            // sensibly and could not be written to the cache.
            if (number && std::isfinite(*number) && *number > 0)
                perEuro.insert(currency->toString(), *number);
        }
    }
    if (!date || perEuro.isEmpty()) return std::nullopt;
    return CurrencyRates(*date, fetchedAt, std::move(perEuro));
}

QByteArray encode(const CurrencyRates &rates, bool compact)
{
    QList<QString> codes = rates.perEuro.keys();
    std::sort(codes.begin(), codes.end(), codePointLess);
    for (const QString &code : codes) {
        if (!std::isfinite(rates.perEuro.value(code)))
            throw EncodeError("rate for \"" + code.toStdString() + "\" is not a finite number");
    }
    const QString fetchedAt = formatFetchedAt(rates.fetchedAt);

    JsonWriter::Options options;
    options.indent = compact ? 0 : 2;
    options.escapeSolidus = true;
    JsonWriter json(options);
    json.beginObject();
    json.key("date").value(rates.date);
    json.key("fetchedAt").value(fetchedAt);
    json.key("perEuro").beginObject();
    for (const QString &code : codes)
        json.key(code).value(rates.perEuro.value(code));
    json.endObject();
    json.endObject();
    return json.take();
}

std::optional<CurrencyRates> decode(QByteArrayView bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue date = object.value(QLatin1StringView("date"));
    const QJsonValue fetchedAtText = object.value(QLatin1StringView("fetchedAt"));
    const QJsonValue perEuroObject = object.value(QLatin1StringView("perEuro"));
    if (!date.isString() || !fetchedAtText.isString() || !perEuroObject.isObject())
        return std::nullopt;
    // Strict ISO 8601, with or without fractional seconds.
    const auto fetchedAt = IsoDateTime::parse(fetchedAtText.toString());
    if (!fetchedAt) return std::nullopt;
    QMap<QString, double> perEuro;
    const QJsonObject rates = perEuroObject.toObject();
    for (auto it = rates.begin(); it != rates.end(); ++it) {
        if (!it.value().isDouble()) return std::nullopt;
        perEuro.insert(it.key(), it.value().toDouble());
    }
    return CurrencyRates::fromStored(date.toString(), *fetchedAt, std::move(perEuro));
}

bool needsRefresh(const std::optional<CurrencyRates> &rates, const QDateTime &now)
{
    if (!rates || !rates->fetchedAt.isValid() || !now.isValid()) return true;
    const qint64 age = rates->fetchedAt.msecsTo(now);
    return age < 0 ||
           age >= std::chrono::duration_cast<std::chrono::milliseconds>(refreshInterval).count();
}

} // namespace EcbRates
