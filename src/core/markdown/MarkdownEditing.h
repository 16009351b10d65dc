#pragma once

#include "core/markdown/TextEdit.h"

#include <QStringView>

#include <optional>

// What Return, Tab / Shift-Tab and a click on a task box do to a Markdown
// note. Each command looks at the one line concerned and returns the edit to
// apply, or nothing when the editor's default behaviour should run.
namespace MarkdownEditing {

// Return: continues a list item or a quote line, or ends the list on an empty
// item.
std::optional<TextEdit> newline(QStringView text, TextRange selection);

// Tab (outdent false) or Shift-Tab (outdent true) on a list item.
std::optional<TextEdit> indent(QStringView text, TextRange selection, bool outdent);

// A click at `location` on or just after a task box ticks or unticks it.
std::optional<TextEdit> toggleTask(QStringView text, qsizetype location);

} // namespace MarkdownEditing
