#pragma once

#include "core/text/TextRange.h"

#include <QString>

#include <optional>

// The one change an editing command asks the editor to make: replace `range`
// of the current text with `replacement`, then set `selection` when given
// (otherwise the editor places the caret as after any replacement).
struct TextEdit {
    TextRange range;
    QString replacement;
    std::optional<TextRange> selection;

    // The text after the change; `range` must lie inside `text`.
    QString appliedTo(QStringView text) const;

    friend bool operator==(const TextEdit &, const TextEdit &) = default;
};
