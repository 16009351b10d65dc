// layout: keyboard-layout translations over a keymap built from xkb names.
#include "ProbeInvocation.h"

#include "core/text/GraphemeCursor.h"
#include "platform/x11/NamedKeyboardLayout.h"

#include <charconv>

namespace {

// A decimal from 0 to 4294967295, digits only.
std::optional<quint32> parseCode(const QString &text)
{
    // An empty string is refused here, before from_chars, which would also fail on it.
    if (text.isEmpty()) return std::nullopt;
    const QByteArray latin = text.toLatin1();
    for (char c : latin) {
        // Only ASCII digits pass, so signs, spaces and non-Latin-1 characters (toLatin1 turns
        // those into '?') are all refused.
        if (c < '0' || c > '9') return std::nullopt;
    }
    quint64 value = 0;
    const auto [end, ec] =
        std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    // "4294967296" parses into the quint64 but is larger than 0xFFFFFFFF and is refused; a digit
    // string too long for quint64 makes from_chars report an error.
    if (ec != std::errc() || end != latin.constData() + latin.size() || value > 0xFFFFFFFFull)
        return std::nullopt;
    return quint32(value);
}

int runLayout(ProbeInvocation &p)
{
    const auto name = p.option(QStringLiteral("--xkb"));
    if (!name) ProbeInvocation::usage(QStringLiteral("--xkb LAYOUT is required"));
    const QString operation = p.positional("operation (keycode or char)");
    // The second positional's label in the usage message depends on the operation: CHAR for
    // keycode, CODE for anything else.
    const QString argument =
        p.positional(operation == QLatin1StringView("keycode") ? "CHAR" : "CODE");
    p.finish();

    const auto layout = NamedKeyboardLayout::create(*name);
    if (!layout) ProbeInvocation::usage(QStringLiteral("unknown xkb layout: %1").arg(*name));

    JsonWriter w;
    w.beginObject();
    if (operation == QLatin1StringView("keycode")) {
        // "ab" counts as two under GraphemeCursor::count and is refused, as is an empty string.
        if (GraphemeCursor::count(argument) != 1)
            ProbeInvocation::usage(QStringLiteral("CHAR must be exactly one character"));
        const auto code = p.repeated([&] { return layout->keyCode(argument); });
        w.key("keyCode");
        // keyCode is null when the layout gives no code for the character.
        code ? w.value(qint64(*code)) : w.null();
    } else if (operation == QLatin1StringView("char")) {
        const auto code = parseCode(argument);
        if (!code)
            ProbeInvocation::usage(QStringLiteral("CODE must be a decimal from 0 to 4294967295"));
        const auto text = p.repeated([&] { return layout->character(*code); });
        w.key("text");
        text ? w.value(*text) : w.null();
    } else {
        ProbeInvocation::usage(QStringLiteral("unknown operation: %1").arg(operation));
    }
    w.endObject();
    p.writeLine(w);
    return 0;
}

} // namespace

ONDREL_PROBE_COMMAND("layout", "--xkb LAYOUT keycode CHAR | --xkb LAYOUT char CODE", runLayout);
