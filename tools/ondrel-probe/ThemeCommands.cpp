// theme FILE: one theme file judged as the folder loader judges it.
// themes DIR: the user themes of a folder, with the error lines.
#include "ProbeInvocation.h"

#include "core/desktop/Theme.h"

namespace {

// Writes one theme as a JSON object; the three colour keys are always present, with null when the
// theme has no value, so each object has the same six keys.
void writeTheme(JsonWriter &w, const Theme &t)
{
    const auto optional = [&](const char *key, const std::optional<QString> &value) {
        w.key(key);
        if (value)
            w.value(*value);
        else
            w.null();
    };
    w.beginObject();
    w.key("id").value(t.id);
    w.key("name").value(t.name);
    // Appearance is written through Theme::rawValue rather than as the enum itself.
    w.key("appearance").value(Theme::rawValue(t.appearance));
    optional("background", t.background);
    optional("text", t.text);
    optional("accent", t.accent);
    w.endObject();
}

int themeCommand(ProbeInvocation &inv)
{
    const QString path = inv.positional("FILE");
    inv.finish();
    // The load runs inside inv.repeated, and its returned outcome is what gets printed.
    const Theme::FileOutcome outcome = inv.repeated([&] { return Theme::loadFile(path); });
    JsonWriter w;
    // A file that fails to load still returns 0, because the engine ran; the failure appears only
    // as the error key.
    if (outcome.theme) {
        writeTheme(w, *outcome.theme);
    } else {
        w.beginObject().key("error").value(outcome.error).endObject();
    }
    inv.writeLine(w);
    return 0;
}

int themesCommand(ProbeInvocation &inv)
{
    const QString dir = inv.positional("DIR");
    inv.finish();
    const Theme::CustomThemes loaded = inv.repeated([&] { return Theme::loadCustom(dir); });
    JsonWriter w;
    w.beginObject().key("themes").beginArray();
    for (const Theme &t : loaded.themes)
        writeTheme(w, t);
    // Themes and their error lines go into one object, so a single output line holds both.
    w.endArray().key("errors").beginArray();
    for (const QString &e : loaded.errors)
        w.value(e);
    w.endArray().endObject();
    inv.writeLine(w);
    return 0;
}

} // namespace

// Each registration also supplies the usage text that --help lists.
ONDREL_PROBE_COMMAND("theme", "FILE", themeCommand);
ONDREL_PROBE_COMMAND("themes", "DIR", themesCommand);
