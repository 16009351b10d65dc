#pragma once

#include <QStringView>

#include <optional>

// The two line forms that the note evaluation cuts off before the lexer runs:
// an assignment "name = expression" and a label "Label: expression". The
// matchers stand in for these patterns on every line (tests and fuzzers
// compare them with CalcLineFormPatterns):
//   assignment: ^\s*([\p{L}_][\p{L}\p{N}_]*)\s*=(?!=)\s*(.+?)\s*$
//   label:      ^([^:=]{1,40}):\s*(.+?)\s*$
namespace CalcLineForms {

// Group 1 (the name or the label) and group 2 (the expression), as
// [start, end) indexes of the line.
struct Match {
    qsizetype nameStart = 0, nameEnd = 0;
    qsizetype exprStart = 0, exprEnd = 0;
};

std::optional<Match> matchAssignment(QStringView line);
std::optional<Match> matchLabel(QStringView line);

} // namespace CalcLineForms
