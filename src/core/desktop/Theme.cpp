/*
 * Holds the built-in themes and reads custom ones from JSON files. decode() checks only the JSON's
 * shape. fromFileData() gives a theme without an id one from its file name, prefixes every id with
 * "custom." and refuses bad colours with a French message. loadCustom() lists a folder's .json
 * files, reads them in code-point order and keeps the first theme of each id, collecting one
 * message per refused file.
 */
#include "core/desktop/Theme.h"

#include "core/io/RegularFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <dirent.h>

namespace {

constexpr QLatin1StringView kBackground("background");
constexpr QLatin1StringView kText("text");
constexpr QLatin1StringView kAccent("accent");

// A member that may be absent or null, else must be a string.
enum class Member { absent, string, wrongType };

// JSON null counts as absent, so "accent": null is accepted.
Member stringMember(const QJsonObject &object, QLatin1StringView key, QString *out)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull()) return Member::absent;
    if (!it->isString()) return Member::wrongType;
    *out = it->toString();
    return Member::string;
}

// Returns false only for a member that is present but not a string; when it is absent, *out is
// left as it was.
bool optionalString(const QJsonObject &object, QLatin1StringView key, std::optional<QString> *out)
{
    QString value;
    switch (stringMember(object, key, &value)) {
    case Member::absent:
        return true;
    case Member::string:
        *out = std::move(value);
        return true;
    case Member::wrongType:
        return false;
    }
    return false;
}

// Index of the dot that starts the name's extension, or -1. A leading dot
// starts none (".json" has no extension), nor does a final one.
qsizetype extensionDot(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // Examples: "dark.json" gives 4; ".json" and "theme." give -1.
    return dot > 0 && dot + 1 < name.size() ? dot : -1;
}

QString fileNameOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // Splits on '/' only; a path without one is its own file name.
    return slash < 0 ? path : path.sliced(slash + 1);
}

// Whole contents of a regular file (links followed) of at most `limit` bytes.
// FIFOs, devices and sockets are never read, so a FIFO cannot block the
// caller.
std::optional<QByteArray> readThemeFile(const QByteArray &path)
{
    RegularFile::Result file = RegularFile::readNative(path, Theme::maxFileSize);
    if (!file.ok()) return std::nullopt;
    return std::move(file.data);
}

// File names sort by the code points of their canonically composed form.
QList<uint> sortKey(const QString &name)
{
    // Composing first makes a name typed with combining accents sort with its precomposed
    // spelling. The order is by code point, not by locale.
    return name.normalized(QString::NormalizationForm_C).toUcs4();
}

QString unreadable(const QString &fileName)
{
    return fileName + QStringLiteral(" : JSON illisible");
}

} // namespace

Theme::Theme(QString id, QString name, Appearance appearance, std::optional<QString> background,
             std::optional<QString> text, std::optional<QString> accent)
    : id(std::move(id)), name(std::move(name)), appearance(appearance),
      background(std::move(background)), text(std::move(text)), accent(std::move(accent))
{}

const QList<Theme> &Theme::builtIn()
{
    // Built once, on first call.
    static const QList<Theme> themes{
        Theme(systemId, QStringLiteral("Système"), Appearance::system),
        Theme(QStringLiteral("paper"), QStringLiteral("Papier"), Appearance::light,
              QStringLiteral("#FBF8F1"), QStringLiteral("#2B2A27"), QStringLiteral("#B4572E")),
        Theme(QStringLiteral("sepia"), QStringLiteral("Sépia"), Appearance::light,
              QStringLiteral("#F3E9D2"), QStringLiteral("#4A3B2A"), QStringLiteral("#9A5B13")),
        Theme(QStringLiteral("tavirel"), QStringLiteral("Ondrel"), Appearance::dark,
              QStringLiteral("#262B31"), QStringLiteral("#E3E7EB"), QStringLiteral("#7FB8A4")),
        Theme(QStringLiteral("midnight"), QStringLiteral("Minuit"), Appearance::dark,
              QStringLiteral("#0E1116"), QStringLiteral("#C9D1D9"), QStringLiteral("#58A6FF")),
    };
    return themes;
}

QString Theme::rawValue(Appearance appearance)
{
    switch (appearance) {
    case Appearance::system:
        return QStringLiteral("system");
    case Appearance::light:
        return QStringLiteral("light");
    case Appearance::dark:
        return QStringLiteral("dark");
    }
    return QString();
}

std::optional<Theme::Appearance> Theme::appearanceFromRawValue(QStringView raw)
{
    for (Appearance a : {Appearance::system, Appearance::light, Appearance::dark}) {
        // Exact, case-sensitive match: "Dark" is refused.
        if (raw == rawValue(a)) return a;
    }
    return std::nullopt;
}

namespace {
std::optional<ThemeColor> parsed(const std::optional<QString> &field)
{
    return field ? ThemeColor::fromHex(*field) : std::nullopt;
}
} // namespace

std::optional<ThemeColor> Theme::backgroundColor() const
{
    return parsed(background);
}
std::optional<ThemeColor> Theme::textColor() const
{
    return parsed(text);
}
std::optional<ThemeColor> Theme::accentColor() const
{
    return parsed(accent);
}

QStringList Theme::invalidColorFields() const
{
    QStringList out;
    // An absent colour is never invalid; only a present string that fromHex rejects is listed.
    if (background && !backgroundColor()) out << kBackground;
    if (text && !textColor()) out << kText;
    if (accent && !accentColor()) out << kAccent;
    return out;
}

std::optional<Theme> Theme::decode(QByteArrayView json)
{
    QJsonParseError error;
    // fromRawData wraps the bytes without copying them.
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), json.size()), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject object = doc.object();
    Theme theme;
    std::optional<QString> id;
    if (!optionalString(object, QLatin1StringView("id"), &id)) return std::nullopt;
    if (id) theme.id = *id;
    // The name is the one required member: an absent, null or non-string name refuses the file.
    if (stringMember(object, QLatin1StringView("name"), &theme.name) != Member::string)
        return std::nullopt;
    std::optional<QString> appearance;
    if (!optionalString(object, QLatin1StringView("appearance"), &appearance)) return std::nullopt;
    if (appearance) {
        const auto value = appearanceFromRawValue(*appearance);
        // An appearance outside the three raw values refuses the whole theme.
        if (!value) return std::nullopt;
        theme.appearance = *value;
    }
    // Colours are kept as strings here and checked in fromFileData, so decode alone accepts any
    // string.
    if (!optionalString(object, kBackground, &theme.background) ||
        !optionalString(object, kText, &theme.text) ||
        !optionalString(object, kAccent, &theme.accent))
        return std::nullopt;
    return theme;
}

Theme::FileOutcome Theme::fromFileData(QByteArrayView data, const QString &fileName)
{
    std::optional<Theme> theme = decode(data);
    if (!theme) return {std::nullopt, unreadable(fileName)};
    if (theme->id.isEmpty()) {
        const qsizetype dot = extensionDot(fileName);
        // Example: "Forest.Theme.json" becomes "forest.theme", and later "custom.forest.theme". An
        // explicit id keeps its case.
        theme->id = (dot < 0 ? fileName : fileName.first(dot)).toLower();
    }
    // Every id is prefixed, an explicit one included.
    theme->id.prepend(QStringLiteral("custom."));
    const QStringList invalid = theme->invalidColorFields();
    if (!invalid.isEmpty()) {
        // Example message: "x.json : couleur invalide (text, accent)".
        return {std::nullopt, fileName + QStringLiteral(" : couleur invalide (") +
                                  invalid.join(QStringLiteral(", ")) + u')'};
    }
    return {std::move(theme), QString()};
}

Theme::FileOutcome Theme::loadFile(const QString &path)
{
    const QString fileName = fileNameOf(path);
    const auto data = readThemeFile(QFile::encodeName(path));
    if (!data) return {std::nullopt, unreadable(fileName)};
    return fromFileData(*data, fileName);
}

Theme::CustomThemes Theme::loadCustom(const QString &folder)
{
    struct Entry {
        QString name;
        QByteArray path;
        QList<uint> key;
    };
    std::vector<Entry> entries;
    {
        const QByteArray dirPath = QFile::encodeName(folder);
        DIR *dir = ::opendir(dirPath.constData());
        // A folder that cannot be opened yields no themes and no message.
        if (!dir) return {};
        const std::unique_ptr<DIR, int (*)(DIR *)> closer(dir, ::closedir);
        for (;;) {
            // readdir returns null both at the end and on an error; errno tells them apart. An
            // error drops every entry gathered so far.
            errno = 0;
            const dirent *d = ::readdir(dir);
            if (!d) {
                if (errno != 0) return {};
                break;
            }
            const QByteArray raw(d->d_name);
            if (raw == "." || raw == "..") continue;
            const QString name = QFile::decodeName(raw);
            const qsizetype dot = extensionDot(name);
            // The extension is matched case-insensitively, so "a.JSON" counts.
            if (dot < 0 || name.sliced(dot + 1).toLower() != QLatin1StringView("json")) continue;
            // The path keeps the raw bytes, so a name that does not decode cleanly is still
            // opened.
            entries.push_back({name, dirPath + '/' + raw, sortKey(name)});
        }
    }
    // The sort is stable: names with equal keys keep readdir's order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.key < b.key; });

    CustomThemes result;
    QSet<QString> ids;
    for (const Entry &entry : entries) {
        const auto data = readThemeFile(entry.path);
        FileOutcome outcome = data ? fromFileData(*data, entry.name)
                                   : FileOutcome{std::nullopt, unreadable(entry.name)};
        if (!outcome.theme) {
            result.errors << outcome.error;
        } else if (ids.contains(outcome.theme->id)) {
            result.errors << entry.name + QStringLiteral(" : identifiant déjà utilisé");
        } else {
            ids.insert(outcome.theme->id);
            result.themes << *outcome.theme;
        }
    }
    return result;
}
