#pragma once

#include <QStringList>

#include <optional>

// The system clipboard as the clipboard history reads it: a count that moves
// at each new copy, then, only when it moved, what the copy offers. Only the
// CLIPBOARD selection counts: selecting text with the mouse (PRIMARY) is not
// a copy. Fetching can block while a slow owner answers, so callers fetch
// only after the count moved.
class ClipboardSource {
public:
    ClipboardSource() = default;
    ClipboardSource(const ClipboardSource &) = delete;
    ClipboardSource &operator=(const ClipboardSource &) = delete;
    virtual ~ClipboardSource() = default;

    // Moves whenever the clipboard changes owner or contents.
    virtual qint64 changeCount() const = 0;
    // The types the current copy offers: MIME types and the owner's other
    // target names (markers such as "x-kde-passwordManagerHint").
    virtual QStringList formats() const = 0;
    // Its plain text; none when it offers none.
    virtual std::optional<QString> text() const = 0;
};
