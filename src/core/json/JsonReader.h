#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

// A strict pull reader of JSON (RFC 8259) in UTF-8, fast on large strings.
// Stricter than QJsonDocument, which takes raw control characters in
// strings, unknown escapes and numbers such as "1." or ".5"; like it, a
// leading byte-order mark is skipped and an escaped lone surrogate is kept.
// Nesting is limited to 1024 levels. After the first error every call
// returns false.
//
//   JsonReader r(bytes);
//   r.beginObject();
//   QString key;
//   while (r.nextKey(key)) { if (key == u"a") r.readString(s); else r.skipValue(); }
//   bool ok = r.atEnd();
class JsonReader {
public:
    enum class Kind { Object, Array, String, Number, Bool, Null, None };

    explicit JsonReader(QByteArrayView json);

    bool failed() const { return m_failed; }
    // Byte offset of the first error.
    qsizetype errorOffset() const { return m_errorAt - m_begin; }

    // The kind of the next value; None at the end or before a character
    // that starts no value.
    Kind peek();

    bool beginObject();
    // The next member's key, its colon consumed; false after the closing
    // brace (consumed) or on error. The member's value must be read next.
    bool nextKey(QString &key);
    bool beginArray();
    // True when another element follows (its value must be read next); false
    // after the closing bracket (consumed) or on error.
    bool nextElement();

    // `out` keeps its capacity when reused.
    bool readString(QString &out);
    bool readNumber(double &out);
    bool readBool(bool &out);
    bool readNull();
    // Reads and checks any value.
    bool skipValue();

    // True when no error occurred and only whitespace remains.
    bool atEnd();

private:
    bool fail(const char *at);
    // Opens an object or an array.
    bool enter(Kind kind);
    // Moves to the open container's next item, past its comma; false after
    // the `close` bracket (consumed) or on error.
    bool nextItem(char close);
    void skipWhitespace();
    bool literal(const char *word, qsizetype length);
    bool parseString(QString *out);

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    const char *m_errorAt = nullptr;
    bool m_failed = false;
    // One entry per open object or array: true until its first member.
    std::vector<bool> m_first;
};
