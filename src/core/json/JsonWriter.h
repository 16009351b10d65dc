#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

// A small streaming JSON writer producing UTF-8. Strings are written raw,
// escaping only '"', '\' and U+0000 to U+001F (\b \f \n \r \t, otherwise
// \u00xx in lower case); '/' is escaped only when asked. A lone surrogate
// becomes U+FFFD. Numbers use the shortest form that reads back exactly; a
// non-finite number is written as null. Compact output unless an indent is set.
class JsonWriter {
public:
    struct Options {
        int indent = 0; // spaces per level; 0 = compact
        bool spaceBeforeColon = false;
        bool escapeSolidus = false;
    };

    JsonWriter() = default;
    explicit JsonWriter(Options options) : m_options(options) {}

    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray();
    JsonWriter &endArray();
    JsonWriter &key(QStringView name);
    JsonWriter &key(const char *name) { return key(QString::fromUtf8(name)); }

    JsonWriter &value(QStringView s);
    JsonWriter &value(const QString &s) { return value(QStringView(s)); }
    JsonWriter &value(const char *s) { return value(QString::fromUtf8(s)); }
    JsonWriter &value(double d);
    JsonWriter &value(qint64 i);
    JsonWriter &value(int i) { return value(qint64(i)); }
    JsonWriter &value(bool b);
    JsonWriter &null();
    // A range as [location, length].
    JsonWriter &range(qsizetype location, qsizetype length);

    const QByteArray &bytes() const { return m_out; }
    QByteArray take() { return std::move(m_out); }
    // Hands the bytes written so far to sink(QByteArrayView) and empties the
    // buffer, keeping its capacity and the open objects and arrays: a large
    // document can be streamed in pieces.
    template <class Sink> void drain(Sink &&sink)
    {
        if (!m_out.isEmpty()) sink(QByteArrayView(m_out));
        m_out.resize(0);
    }

    static void appendString(QByteArray &out, QStringView s, bool escapeSolidus = false);
    static void appendNumber(QByteArray &out, double d);

private:
    void beforeValue();
    void newline(int depth);

    struct Level {
        bool isObject;
        int count;
    };
    Options m_options;
    QByteArray m_out;
    std::vector<Level> m_stack;
    bool m_afterKey = false;
};
