#pragma once

#include "core/desktop/ThemeColor.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The look of the note panel: which appearance it takes and optional colour
// texts for its background tint, its text and its accent.
struct Theme {
    enum class Appearance { system, light, dark };

    QString id;
    QString name;
    Appearance appearance = Appearance::system;
    std::optional<QString> background;
    std::optional<QString> text;
    std::optional<QString> accent;

    Theme() = default;
    Theme(QString id, QString name, Appearance appearance,
          std::optional<QString> background = std::nullopt,
          std::optional<QString> text = std::nullopt, std::optional<QString> accent = std::nullopt);

    // Id of the first built-in theme, the default theme setting.
    static constexpr QLatin1StringView systemId{"system"};
    // The five built-in themes, in the order they are offered.
    static const QList<Theme> &builtIn();

    static QString rawValue(Appearance appearance);
    // Exact match, case included.
    static std::optional<Appearance> appearanceFromRawValue(QStringView raw);

    // The colour fields parsed; none when absent or not valid colour text.
    std::optional<ThemeColor> backgroundColor() const;
    std::optional<ThemeColor> textColor() const;
    std::optional<ThemeColor> accentColor() const;
    // "background", "text", "accent" (in that order) for each field that is
    // present but not valid colour text.
    QStringList invalidColorFields() const;

    // Decodes a theme file's JSON: a top-level object with a string "name";
    // "id", "appearance" and the colours optional (null = absent), each of
    // its JSON type; an empty "id" counts as absent. Other members are
    // ignored. None when the document does not decode.
    static std::optional<Theme> decode(QByteArrayView json);

    // Theme files larger than this are not read.
    static constexpr qint64 maxFileSize = 1024 * 1024;

    // One theme file judged on its own: the theme with its final "custom." id,
    // or the French error line for the file. `fileName` is the file's name,
    // extension included, as the error line shows it.
    struct FileOutcome;
    static FileOutcome fromFileData(QByteArrayView data, const QString &fileName);
    // Reads `path`, which must be a regular file (after following links) of at
    // most maxFileSize bytes, and judges it as above.
    static FileOutcome loadFile(const QString &path);

    // Every "*.json" file of `folder` (any case of the extension, hidden files
    // included, no sub-folders), in file-name order: the accepted themes and
    // one error line per rejected file. A folder that cannot be listed gives
    // two empty lists.
    struct CustomThemes;
    static CustomThemes loadCustom(const QString &folder);

    friend bool operator==(const Theme &, const Theme &) = default;
};

struct Theme::FileOutcome {
    std::optional<Theme> theme;
    QString error;
};

struct Theme::CustomThemes {
    QList<Theme> themes;
    QStringList errors;
};
