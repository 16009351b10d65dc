// JSON validator on arbitrary text, strict and JSONC: never crashes or
// recurses, reports positions that agree with the text, accepts in JSONC
// everything it accepts strictly, and reports the issue that the recursive
// descent of tests/reference reports.
#include "FuzzCheck.h"
#include "core/textfile/JsonValidator.h"
#include "reference/JsonDescent.h"

#include <QString>

#include <cstdint>
#include <cstring>

namespace {

void checkIssue(QStringView text, const std::optional<JsonValidationIssue> &issue)
{
    if (!issue) return;
    require(issue->offset >= 0 && issue->offset <= text.size());
    const QStringView before = text.first(issue->offset);
    require(issue->line == 1 + before.count(u'\n'));
    require(issue->column == issue->offset - (before.lastIndexOf(u'\n') + 1) + 1);
    require(!issue->message.isEmpty());
}

void check(QStringView text)
{
    const auto strict = JsonValidator::validate(text, false);
    const auto jsonc = JsonValidator::validate(text, true);
    checkIssue(text, strict);
    checkIssue(text, jsonc);
    if (!strict) require(!jsonc);
    require(strict == JsonDescent::validate(text, false));
    require(jsonc == JsonDescent::validate(text, true));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    // The same bytes as UTF-16 units, lone surrogates included.
    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, size / 2 * 2);
    check(units);
    return 0;
}
