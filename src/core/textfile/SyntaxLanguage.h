#pragma once

#include <QLatin1StringView>
#include <QStringView>

#include <optional>

// The language of a text file, as far as colouring goes.
class SyntaxLanguage {
public:
    enum Value : quint8 { env, json, yaml, ini, shell, cLike, hash, markdown, plain };

    constexpr SyntaxLanguage(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // True for the languages that get syntax colours (all but markdown and plain).
    constexpr bool isCode() const { return m_value != markdown && m_value != plain; }
    QLatin1StringView name() const;

    // From the last component of a file name or path and, for a name without
    // an extension, from the file's first characters.
    static SyntaxLanguage detect(QStringView fileName,
                                 std::optional<QStringView> content = std::nullopt);
    // The file's extension is "jsonc": the JSON check accepts comments and
    // trailing commas.
    static bool allowsJsonComments(QStringView fileName);

    // Last path component (trailing slashes ignored) and its extension: the
    // text after the last ".", none when that "." is the first character
    // (".bashrc" and ".json" have none).
    static QStringView lastPathComponent(QStringView path);
    static QStringView pathExtension(QStringView path);

private:
    Value m_value;
};
