#pragma once

#include <QString>

#include <optional>
#include <utility>

class QTextDocument;

// The text of an editor's document, as the editor reports it and the
// engines read it: the raw text with its block breaks as "\n" and its frame
// marks as U+FDD0 and U+FDD1 (FrameMarkObject), so that indexes match the
// document's cursor positions one to one. Never toPlainText(): it turns
// U+00A0 into spaces and U+2028 into line feeds; the raw text keeps both.
//
// The editor owns it and feeds it each change of the document first, so
// that the text is up to date for everything that reacts to the change;
// only the changed range is read from the document, and an edit writes into
// the text what it changes. While someone else keeps the text as it was
// (the panel's note keeps each text the view reports), the text is not
// copied: the one before the previous edit, let go of since, takes both
// edits and becomes the text.
class EditorText {
public:
    // What a change did to the text: `removed` characters at `from` replaced
    // by `added` ones.
    struct Edit {
        qsizetype from = 0;
        qsizetype removed = 0;
        qsizetype added = 0;
    };

    // Follows `document` (empty) from now on; its changes come through
    // documentChanging() only.
    void attach(const QTextDocument *document) { m_document = document; }
    const QString &text() const { return m_text; }

    // First on each contentsChange of the document: takes the change into
    // the text. False when the text did not change (a format-only change).
    bool documentChanging(int position, int removed, int added);
    // The last change of the text: the edit itself (input methods report
    // whole blocks as replaced)...
    const Edit &lastEdit() const { return m_lastEdit; }
    // ... and the part of the new text it touched as the document reported
    // it (widened to the edit when the report did not fit the text held),
    // up to the position after a removal, whose line took the next one.
    std::pair<qsizetype, qsizetype> touched() const { return m_touched; }

    // The text that the next change will give the document as a whole (a
    // load), when the document keeps it as it is (keptAsIs()). That change
    // then takes it instead of reading the document.
    void expectText(std::optional<QString> text) { m_expected = std::move(text); }
    // No CR, paragraph separator or frame mark, which become block breaks.
    static bool keptAsIs(QStringView text);

    // The whole text of `document`, read from it.
    static QString text(const QTextDocument &document);

    // How many characters the edits have written into the text: what they
    // inserted, and the whole text each time it was copied.
    qint64 writtenCharacters() const { return m_written; }

private:
    void replace(qsizetype from, qsizetype removed, QStringView inserted);

    const QTextDocument *m_document = nullptr;
    QString m_text;
    std::optional<QString> m_expected;
    Edit m_lastEdit;
    // The text before the last edit, while the text is shared: it may be let
    // go of by then and take the edits, instead of a copy of the text.
    QString m_spare;
    std::optional<Edit> m_spareBehind;
    qint64 m_written = 0;
    std::pair<qsizetype, qsizetype> m_touched{0, 0};
};
