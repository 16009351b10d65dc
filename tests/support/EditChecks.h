#pragma once

#include "core/markdown/TextEdit.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <functional>
#include <optional>

// An edit for failure messages: "(loc,len) \"replacement\" -> (loc,len)".
inline QByteArray describe(const TextEdit &edit)
{
    QString s = QStringLiteral("(%1,%2) \"%3\"")
                    .arg(edit.range.location)
                    .arg(edit.range.length)
                    .arg(QString(edit.replacement)
                             .replace(u'\n', QStringLiteral("\\n"))
                             .replace(u'\t', QStringLiteral("\\t")));
    if (edit.selection)
        s +=
            QStringLiteral(" -> (%1,%2)").arg(edit.selection->location).arg(edit.selection->length);
    return s.toUtf8();
}

// QCOMPARE frees what toString returns; QVERIFY2 takes describe(edit).
inline char *toString(const TextEdit &edit)
{
    return qstrdup(describe(edit).constData());
}

inline char *toString(const std::optional<TextEdit> &edit)
{
    return edit ? toString(*edit) : qstrdup("none");
}

namespace EditChecks {

// An expected edit: replace (loc, len) by `text`, then select `selection`.
inline TextEdit edit(qsizetype loc, qsizetype len, const QString &text,
                     std::optional<TextRange> selection = std::nullopt)
{
    return TextEdit{{loc, len}, text, selection};
}

inline TextRange at(qsizetype loc, qsizetype len = 0)
{
    return {loc, len};
}

inline bool cutsSurrogatePair(QStringView text, qsizetype pos)
{
    return pos > 0 && pos < text.size() && text[pos].isLowSurrogate() &&
           text[pos - 1].isHighSurrogate();
}

// An edit may be applied as it stands: its range lies inside the text, no
// bound cuts a surrogate pair, and its selection lies inside the new text
// without cutting one either. Returns the text after the edit.
inline QString checkedApply(QStringView text, const TextEdit &edit)
{
    [&] {
        QVERIFY2(edit.range.location >= 0 && edit.range.length >= 0 &&
                     edit.range.end() <= text.size(),
                 describe(edit).constData());
        QVERIFY2(!cutsSurrogatePair(text, edit.range.location), describe(edit).constData());
        QVERIFY2(!cutsSurrogatePair(text, edit.range.end()), describe(edit).constData());
    }();
    if (QTest::currentTestFailed()) return text.toString();
    const QString after = edit.appliedTo(text);
    if (edit.selection) {
        const TextRange sel = *edit.selection;
        [&] {
            QVERIFY2(sel.location >= 0 && sel.length >= 0 && sel.end() <= after.size(),
                     describe(edit).constData());
            QVERIFY2(!cutsSurrogatePair(after, sel.location), describe(edit).constData());
            QVERIFY2(!cutsSurrogatePair(after, sel.end()), describe(edit).constData());
        }();
    }
    return after;
}

// The same editing command run again on the text it edited (a second
// Return, Tab or click): `again` returns its edit of the text after `edit`,
// none when the editor's default behaviour applies.
struct Repeated {
    std::optional<TextEdit> second; // `again`'s edit
    QString twice; // the text after both edits (after `edit` alone without a second)
};

inline Repeated repeated(QStringView text, const TextEdit &edit,
                         const std::function<std::optional<TextEdit>(const QString &)> &again)
{
    const QString after = checkedApply(text, edit);
    Repeated r{again(after), after};
    if (r.second) r.twice = checkedApply(after, *r.second);
    return r;
}

} // namespace EditChecks
