// ocr-assemble: stdin a JSON array of {"text":"...","box":[X,Y,W,H]} (boxes
// normalised, origin at the lower-left corner); prints {"text":"..."}.
#include "ProbeInvocation.h"

#include "core/desktop/OcrTextAssembler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

QList<OcrFragment> readFragments(const QString &input)
{
    QJsonParseError error;
    // Any parse error, or a top-level value that is not an array, is a usage error; an empty array
    // gives no fragments.
    const QJsonDocument doc = QJsonDocument::fromJson(input.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        ProbeInvocation::usage(QStringLiteral("stdin must be a JSON array of fragments"));
    QList<OcrFragment> fragments;
    const QJsonArray array = doc.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // A non-object element converts to an empty object, which is why the isObject check below
        // looks at the element itself.
        const QJsonObject object = array.at(i).toObject();
        const QJsonValue text = object.value(QLatin1StringView("text"));
        const QJsonArray box = object.value(QLatin1StringView("box")).toArray();
        // The box must have exactly four entries and every one must be a JSON number; [0,0,1] or
        // ["0",0,1,1] fail.
        const bool numbers =
            box.size() == 4 &&
            std::all_of(box.begin(), box.end(), [](const QJsonValue &v) { return v.isDouble(); });
        if (!array.at(i).isObject() || !text.isString() || !numbers) {
            ProbeInvocation::usage(
                QStringLiteral("fragment %1 needs a string \"text\" and a \"box\" of four numbers")
                    .arg(i));
        }
        // The box values go into QRectF unchanged, as X, Y, W, H, with no change of origin.
        fragments.append(
            OcrFragment{text.toString(), QRectF(box.at(0).toDouble(), box.at(1).toDouble(),
                                                box.at(2).toDouble(), box.at(3).toDouble())});
    }
    return fragments;
}

int ocrAssembleCommand(ProbeInvocation &inv)
{
    inv.finish();
    const QList<OcrFragment> fragments = readFragments(inv.readText());
    // The fragments are parsed once, outside repeated(), so only the assembly runs --repeat times.
    const QString text = inv.repeated([&] { return OcrTextAssembler::assemble(fragments); });
    JsonWriter w;
    w.beginObject().key("text").value(text).endObject();
    inv.writeLine(w);
    return 0;
}

} // namespace

ONDREL_PROBE_COMMAND("ocr-assemble", "< [{\"text\":...,\"box\":[X,Y,W,H]},...]",
                     ocrAssembleCommand);
