/*
 * Keeps a QString of the document's text in step with each contentsChange. When the reported
 * change fits the text held, documentChanging() reads only the new range through a cursor, or the
 * whole text for a load; otherwise it compares whole texts by common prefix and suffix. The edit
 * is narrowed to the characters that really differ and written by replace(), which edits in place
 * or, while the text is shared, brings the spare buffer up to date and swaps it in.
 */
#include "app/editor/EditorText.h"

#include "app/editor/FrameMarkObject.h"
#include "core/text/CommonEnds.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// The document's text from `from` to `to`, paragraph separators as "\n".
QString textBetween(const QTextDocument &document, qsizetype from, qsizetype to)
{
    if (to <= from) return QString();
    // A cursor only reads here.
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    FrameMarkObject::restore(text, document, from);
    return text;
}

} // namespace

QString EditorText::text(const QTextDocument &document)
{
    QString raw = document.toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    FrameMarkObject::restore(raw, document, 0);
    return raw;
}

bool EditorText::keptAsIs(QStringView text)
{
    for (const QChar c : text) {
        if (c == u'\r' || c == QChar::ParagraphSeparator || FrameMarkObject::isFrameMark(c))
            return false;
    }
    return true;
}

bool EditorText::documentChanging(int position, int removed, int added)
{
    if (!m_document) return false;
    // characterCount() includes the final paragraph separator, so the text is one shorter.
    const qsizetype length = m_document->characterCount() - 1;
    // A change that reaches the end may count the final paragraph separator,
    // which is no text.
    qsizetype from = position;
    qsizetype oldEnd = std::min(from + removed, m_text.size());
    qsizetype newEnd = std::min(from + added, length);
    // Typing one character at 10 gives {10, 11}; deleting at 10 also gives {10, 11}, the line
    // after the removal.
    m_touched = {position, qsizetype(position) + added + (removed > 0 ? 1 : 0)};
    QString inserted;
    if (from >= 0 && from <= oldEnd && from <= newEnd && oldEnd <= m_text.size() &&
        m_text.size() - (oldEnd - from) + (newEnd - from) == length) {
        if (from == 0 && oldEnd == m_text.size() && newEnd == length) {
            // A new text (a load): read whole, unless the loader said what
            // it is.
            QString text = m_expected && m_expected->size() == length
                               ? *std::exchange(m_expected, std::nullopt)
                               : EditorText::text(*m_document);
            if (text == m_text) return false;
            m_lastEdit = {0, m_text.size(), text.size()};
            m_text = std::move(text);
            m_spare.clear();
            m_spareBehind.reset();
            return true;
        }
        inserted = textBetween(*m_document, from, newEnd);
        // The same characters reported back, as for a format-only change, are no edit.
        if (QStringView(m_text).sliced(from, oldEnd - from) == inserted) return false;
    } else {
        // A change that does not fit the text held: compare the texts.
        QString text = EditorText::text(*m_document);
        if (text == m_text) return false;
        const CommonEnds ends = CommonEnds::of(m_text, text);
        from = ends.prefix;
        oldEnd = m_text.size() - ends.suffix;
        newEnd = text.size() - ends.suffix;
        inserted = text.mid(from, newEnd - from);
        m_touched = {std::min(m_touched.first, from), std::max(m_touched.second, newEnd + 1)};
    }

    // The edit itself: input methods report whole blocks as replaced.
    const qsizetype oldLength = oldEnd - from;
    // Replacing "abc" by "abXc" has prefix 2 and suffix 1, so the edit is one character added at
    // from + 2.
    const CommonEnds ends = CommonEnds::of(QStringView(m_text).sliced(from, oldLength), inserted);
    m_lastEdit = {from + ends.prefix, oldLength - ends.prefix - ends.suffix,
                  inserted.size() - ends.prefix - ends.suffix};
    replace(m_lastEdit.from, m_lastEdit.removed,
            QStringView(inserted).sliced(ends.prefix, m_lastEdit.added));
    return true;
}

void EditorText::replace(qsizetype from, qsizetype removed, QStringView inserted)
{
    m_written += inserted.size();
    // No one else holds the text: it is edited in place.
    if (m_text.isDetached()) {
        m_text.replace(from, removed, inserted.data(), inserted.size());
        // The spare would have to follow every edit.
        m_spare.clear();
        m_spareBehind.reset();
        return;
    }
    // The spare lacks only the previous edit: that edit is applied first, its characters copied
    // from the current text at the same position, then the new one, and the buffers swap.
    if (m_spareBehind && m_spare.isDetached()) {
        const Edit &behind = *m_spareBehind;
        m_spare.replace(behind.from, behind.removed, m_text.constData() + behind.from,
                        behind.added);
        m_spare.replace(from, removed, inserted.data(), inserted.size());
        std::swap(m_spare, m_text);
    } else {
        // The copy of the whole text counts as written.
        m_spare = m_text;
        m_text.replace(from, removed, inserted.data(), inserted.size());
        m_written += m_text.size();
    }
    // The spare now lacks exactly this edit.
    m_spareBehind = Edit{from, removed, inserted.size()};
}
