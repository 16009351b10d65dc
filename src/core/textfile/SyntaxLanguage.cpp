/*
 * Maps a file name, and for a name without an extension the file's first characters, to the
 * language used for colouring, and gives each language a short ASCII name. Detection works on the
 * last path component only, lowered, so folders and letter case never change the result.
 */
#include "core/textfile/SyntaxLanguage.h"

#include <QString>

#include <initializer_list>

QLatin1StringView SyntaxLanguage::name() const
{
    switch (m_value) {
    case env:
        return QLatin1StringView("env");
    case json:
        return QLatin1StringView("json");
    case yaml:
        return QLatin1StringView("yaml");
    case ini:
        return QLatin1StringView("ini");
    case shell:
        return QLatin1StringView("shell");
    case cLike:
        return QLatin1StringView("cLike");
    case hash:
        return QLatin1StringView("hash");
    case markdown:
        return QLatin1StringView("markdown");
    case plain:
        return QLatin1StringView("plain");
    }
    // Reached only for a value outside the enumeration, which then gets an empty name.
    return {};
}

QStringView SyntaxLanguage::lastPathComponent(QStringView path)
{
    qsizetype end = path.size();
    // Stopping at one character keeps a lone "/" as it is; "a/b//" becomes "a/b" and gives "b".
    while (end > 1 && path[end - 1] == u'/')
        --end;
    path = path.first(end);
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 || path.size() == 1 ? path : path.sliced(slash + 1);
}

QStringView SyntaxLanguage::pathExtension(QStringView path)
{
    const QStringView name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 marks a hidden name, not an extension; "a.tar.gz" gives "gz", and
    // "name." gives an empty extension.
    return dot > 0 ? name.sliced(dot + 1) : QStringView();
}

namespace {

bool isOneOf(const QString &x, std::initializer_list<const char *> words)
{
    for (const char *w : words) {
        if (x == QLatin1StringView(w)) return true;
    }
    return false;
}

} // namespace

SyntaxLanguage SyntaxLanguage::detect(QStringView fileName, std::optional<QStringView> content)
{
    const QString n = lastPathComponent(fileName).toString().toLower();
    const QString x = pathExtension(n).toString();
    // Tested first, so ".env.local" is env even though its extension "local" would otherwise make
    // it plain.
    if (n == u".env" || n == u".envrc" || n.startsWith(u".env.") || x == u"env") return env;
    if (n == u".gitconfig") return ini;
    if (isOneOf(x, {"json", "jsonc", "geojson", "webmanifest"})) return json;
    if (isOneOf(x, {"yml", "yaml"})) return yaml;
    if (isOneOf(x, {"toml", "ini", "cfg", "conf", "properties"})) return ini;
    if (isOneOf(x, {"sh", "bash", "zsh"})) return shell;
    if (isOneOf(x, {"swift", "js", "mjs", "cjs", "ts", "tsx", "jsx", "c", "h", "cpp", "m", "java",
                    "kt", "go", "rs", "cs", "css", "scss", "php"}))
        return cLike;
    if (isOneOf(x, {"py", "rb", "pl", "r"})) return hash;
    if (isOneOf(x, {"md", "markdown", "mdown", "mkd"})) return markdown;
    // Any unrecognised extension is plain, so the content is looked at only for names without one,
    // such as "deploy" or ".bashrc".
    if (!x.isEmpty()) return plain;
    if (content && content->startsWith(u"#!")) return shell;
    return plain;
}

bool SyntaxLanguage::allowsJsonComments(QStringView fileName)
{
    // Lowered as in detect(), so "A.JSONC" also accepts comments.
    return pathExtension(fileName).toString().toLower() == u"jsonc";
}
