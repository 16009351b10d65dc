#pragma once

#include "core/eval/NoteKeyword.h"
#include "core/markdown/TextEdit.h"

#include <QStringView>

#include <optional>

// The editing commands of keyword notes. Each returns the edit to apply, or
// nothing when the editor's default behaviour should run.
namespace KeywordEditing {

// Return at the end of a "list" note's first line: starts the first task and
// turns the lines below into tasks.
std::optional<TextEdit> newline(QStringView text, TextRange selection);

// A click on a task box flips it; in a "list" note the checked tasks of its
// block then move below the unchecked ones, each with its indented lines.
std::optional<TextEdit> toggleTask(QStringView text, qsizetype location);

// The palette that a "/" at `slashAt` opened: writes `keyword` as the first
// line (replacing a keyword line already there) and drops the slash; for
// "list" the lines become tasks.
std::optional<TextEdit> palette(QStringView text, qsizetype slashAt, NoteKeyword keyword);

} // namespace KeywordEditing
