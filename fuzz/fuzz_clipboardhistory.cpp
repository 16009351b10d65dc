// Clipboard history under any sequence of copies (any text another program
// puts on the clipboard), removals, limit changes and searches: after each
// step at most the limit, no repeated, blank or overlong entry, a refused
// copy changes nothing, and a search answers as a fresh fold of each entry
// does (the history keeps the folds of its entries alongside them).
#include "FuzzCheck.h"
#include "core/desktop/ClipboardHistory.h"
#include "core/text/CharClass.h"
#include "core/text/FoldedText.h"

#include <QSet>

#include <cstdint>
#include <cstring>

namespace {

void checkInvariants(const ClipboardHistory &h)
{
    if (h.entries().size() > h.limit()) fail("more entries than the limit");
    QSet<QString> texts;
    for (const ClipboardEntry &e : h.entries()) {
        if (CharClass::isAllWhiteSpace(e.text)) fail("a blank entry");
        if (e.text.size() > ClipboardHistory::maxLength) fail("an overlong entry");
        if (texts.contains(e.text)) fail("a repeated entry");
        texts.insert(e.text);
    }
}

// The entries holding every whitespace-separated term, each folded afresh.
QList<ClipboardEntry> plainSearch(const ClipboardHistory &h, QStringView query)
{
    QStringList terms;
    QString term;
    for (qsizetype i = 0; i < query.size();) {
        int units = 1;
        if (CharClass::isWhiteSpace(CharClass::codePointAt(query, i, &units))) {
            if (!term.isEmpty()) terms << std::exchange(term, QString());
        } else {
            term += query.sliced(i, units);
        }
        i += units;
    }
    if (!term.isEmpty()) terms << term;
    QList<ClipboardEntry> out;
    for (const ClipboardEntry &e : h.entries()) {
        bool all = true;
        for (const QString &t : std::as_const(terms))
            all = all && !FoldedText::findAll(e.text, t).empty();
        if (all) out << e;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // UTF-16 as it stands, in steps separated by U+0000; a step's first unit
    // says what it does and the rest is its text.
    QString all(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(all.data(), data, (size / 2) * 2);
    ClipboardHistory history(3);
    QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    for (const QStringView step : QStringView(all).tokenize(QChar(0))) {
        if (step.isEmpty()) continue;
        const char16_t op = step[0].unicode();
        const QStringView text = step.sliced(1);
        at = at.addSecs(1);
        switch (op % 6) {
        case 0:
        case 1: {
            const ClipboardHistory before = history;
            const bool recorded = history.record(text.toString(), at);
            const bool refusable =
                CharClass::isAllWhiteSpace(text) || text.size() > ClipboardHistory::maxLength ||
                (!before.entries().isEmpty() && before.entries()[0].text == text);
            if (recorded == refusable) fail("a copy recorded or refused wrongly");
            if (!recorded && !(history == before)) fail("a refused copy changed the history");
            if (recorded &&
                (history.entries()[0].text != text || history.entries()[0].copiedAt != at))
                fail("a recorded copy is not the newest entry");
            break;
        }
        case 2:
            if (history.search(text) != plainSearch(history, text)) fail("search differs");
            break;
        case 3:
            if (!history.entries().isEmpty())
                history.remove(history.entries()[text.size() % history.entries().size()].id);
            break;
        case 4:
            history.setLimit(int(text.size()) - 2);
            break;
        default:
            if (text.isEmpty()) history.clear();
            break;
        }
        checkInvariants(history);
    }
    return 0;
}
