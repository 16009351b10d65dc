#pragma once

#include "core/textfile/JsonValidationIssue.h"

#include <QStringView>

#include <optional>

// The JSON check written as the rules read: a recursive descent that looks
// at one code unit at a time. JsonValidator scans with an explicit stack and
// reads runs eight units at a time; this slow checker is the reference it is
// compared with over random documents and the fuzz corpus.
namespace JsonDescent {

// Same contract as JsonValidator::validate.
std::optional<JsonValidationIssue> validate(QStringView text, bool jsonc);

} // namespace JsonDescent
