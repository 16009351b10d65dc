#pragma once

#include "core/textfile/JsonValidationIssue.h"

#include <QStringView>

#include <optional>

// Checks JSON text, strictly or as JSONC (comments and trailing commas), and
// reports the first error. One forward pass with an explicit stack of open
// containers: no recursion, no allocation while scanning.
namespace JsonValidator {

// Open arrays and objects together: 512 are accepted, the 513th refused.
inline constexpr int maxDepth = 512;

// None when the text is valid, and none when it is empty or holds only
// white space (in the Unicode sense).
std::optional<JsonValidationIssue> validate(QStringView text, bool jsonc = false);

} // namespace JsonValidator
