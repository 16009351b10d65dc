/*
 * Data-driven tests for TextFileCodec, which turns file bytes into text plus a TextFileFormat and
 * back again. The decode rows check that NUL bytes and invalid UTF-8 are refused, that one leading
 * byte order mark is removed, and that CR LF becomes LF only when every break is CR LF. Each
 * accepted row is also encoded again to prove the same bytes come back, and decoded with
 * CrLf::kept to compare against Qt's own UTF-8 decoder. The encode rows fix how LF is written as
 * CR LF or CR, and the lineEndings rows check commonEnding and that it survives re-encoding.
 */
#include "core/textfile/TextFileCodec.h"

#include <QStringDecoder>
#include <QTest>

using LineEnding = TextFileFormat::LineEnding;

class TestTextFileCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // empty when decoded
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<bool>("bom");
        // U+FEFF as text, for rows where a mark stays in the text.
        const QString bomChar(QChar(0xFEFF));

        // A null QByteArray: no data pointer at all.
        QTest::newRow("empty") << QByteArray() << ""
                               << "" << false << false;
        // A non-null but empty array must decode the same way as a null one.
        QTest::newRow("empty, not null") << QByteArray("") << ""
                                         << "" << false << false;
        // A file that is only the mark decodes to empty text with bom set.
        QTest::newRow("mark alone") << QByteArray("\xEF\xBB\xBF") << ""
                                    << "" << false << true;
        // Only one leading mark is removed; a second one becomes U+FEFF in the text.
        QTest::newRow("second mark stays in the text") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                                     "a")
                                                       << "" << bomChar + u'a' << false << true;
        // Mark bytes later in the file are ordinary text and do not set bom.
        QTest::newRow("mark not at the start is text")
            << QByteArray("a\xEF\xBB\xBF") << "" << u'a' + bomChar << false << false;
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << "binary"
                             << "" << false << false;
        // A NUL right after a removed mark still makes the data binary.
        QTest::newRow("NUL after the mark") << QByteArray("\xEF\xBB\xBF\0", 4) << "binary"
                                            << "" << false << false;
        // E9 on its own is invalid UTF-8, yet the error is binary, so the NUL check runs first.
        QTest::newRow("NUL is tested before UTF-8") << QByteArray("\xE9\0", 2) << "binary"
                                                    << "" << false << false;
        QTest::newRow("lone E9") << QByteArray("\xE9") << "notUTF8"
                                 << "" << false << false;
        // C0 80 is an overlong form and ED A0 80 a UTF-16 surrogate; UTF-8 forbids both.
        QTest::newRow("overlong") << QByteArray("\xC0\x80") << "notUTF8"
                                  << "" << false << false;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << "notUTF8"
                                   << "" << false << false;
        // A sequence cut off at the end of the data is rejected, not dropped.
        QTest::newRow("truncated") << QByteArray("a\xE2\x82") << "notUTF8"
                                   << "" << false << false;
        // The first two bytes of a mark are not a mark, and on their own they are invalid UTF-8.
        QTest::newRow("partial mark") << QByteArray("\xEF\xBB") << "notUTF8"
                                      << "" << false << false;
        // When every break is CR LF, decode gives LF text with the crlf format, so encode can
        // restore the breaks.
        QTest::newRow("CR LF everywhere") << QByteArray("a\r\nb\r\n") << ""
                                          << "a\nb\n"
                                          << true << false;
        QTest::newRow("CR LF with mark and accents")
            << QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n\xF0\x9F\x98\x80") << ""
            << QString::fromUtf16(u"\u00e9\n\U0001F600") << true << true;
        // One LF among the CR LF breaks leaves every break as it is and reports lf.
        QTest::newRow("mixed breaks are kept") << QByteArray("a\r\nb\n") << ""
                                               << "a\r\nb\n"
                                               << false << false;
        QTest::newRow("lone CR is kept") << QByteArray("a\rb") << ""
                                         << "a\rb" << false << false;
        // A lone CR also stops the conversion.
        QTest::newRow("CR LF plus a lone CR") << QByteArray("a\r\n\r") << ""
                                              << "a\r\n\r" << false << false;
        // LF then CR is two separate breaks, not a pair.
        QTest::newRow("LF CR is not a pair") << QByteArray("a\n\rb") << ""
                                             << "a\n\rb" << false << false;
        QTest::newRow("no line break") << QByteArray("abc") << ""
                                       << "abc" << false << false;
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(QString, text);
        QFETCH(bool, crlf);
        QFETCH(bool, bom);
        const auto result = TextFileCodec::decode(bytes);
        if (!error.isEmpty()) {
            QVERIFY(!result.ok());
            QCOMPARE(QString(TextFileCodec::decodeErrorName(*result.error)), error);
            return;
        }
        QVERIFY(result.ok());
        QCOMPARE(result.text, text);
        // crlf is reported only when all breaks are CR LF; every other row here expects lf, even
        // when a CR is present.
        QCOMPARE(result.format, (TextFileFormat{crlf ? LineEnding::crlf : LineEnding::lf, bom}));
        // Decoded and encoded again without edits: the same bytes.
        QCOMPARE(TextFileCodec::encode(result.text, result.format), bytes);
        // Kept, the breaks are the bytes' own.
        const auto kept = TextFileCodec::decode(bytes, TextFileCodec::CrLf::kept);
        // ConvertInitialBom keeps a leading U+FEFF as text, so a second mark after the stripped
        // one decodes just as the kept text must.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        // sliced(3) drops the three mark bytes that decode removed.
        QCOMPARE(kept.text, QString(utf8(bom ? bytes.sliced(3) : bytes)));
        QCOMPARE(kept.format, result.format);
    }

    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<LineEnding>("ending");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("crlf with mark") << "a\n"
                                        << LineEnding::crlf << true
                                        << QByteArray("\xEF\xBB\xBF"
                                                      "a\r\n");
        QTest::newRow("leading break after the mark")
            << "\n"
            << LineEnding::crlf << true << QByteArray("\xEF\xBB\xBF\r\n");
        QTest::newRow("empty lines") << "\n\n"
                                     << LineEnding::crlf << false << QByteArray("\r\n\r\n");
        // With crlf, only an LF not already after a CR becomes CR LF, so existing pairs are not
        // doubled.
        QTest::newRow("CR LF in the text is not doubled")
            << "a\r\nb\n"
            << LineEnding::crlf << false << QByteArray("a\r\nb\r\n");
        // A lone CR is left as it is.
        QTest::newRow("lone CR untouched") << "a\rb\n"
                                           << LineEnding::crlf << false << QByteArray("a\rb\r\n");
        // With lf, the text is written unchanged, CR LF included.
        QTest::newRow("lf keeps the text") << "a\r\nb\n"
                                           << LineEnding::lf << false << QByteArray("a\r\nb\n");
        QTest::newRow("cr with mark") << QString::fromUtf16(u"\n\u00e9\n\nb") << LineEnding::cr
                                      << true << QByteArray("\xEF\xBB\xBF\r\xC3\xA9\r\rb");
        // With cr, each LF becomes CR even right after a CR, so CR LF becomes CR CR.
        QTest::newRow("cr: every LF, also after a CR")
            << "a\r\nb\rc" << LineEnding::cr << false << QByteArray("a\r\rb\rc");
        QTest::newRow("UTF-8") << QString::fromUtf16(u"\u00e9\U0001F600") << LineEnding::lf << false
                               << QByteArray("\xC3\xA9\xF0\x9F\x98\x80");
        // An unpaired surrogate is written as the UTF-8 replacement character rather than failing.
        QTest::newRow("lone surrogate")
            << QString(QChar(0xD800)) << LineEnding::lf << false << QByteArray("\xEF\xBF\xBD");
        // The mark is written even when the text is empty.
        QTest::newRow("empty with mark")
            << "" << LineEnding::lf << true << QByteArray("\xEF\xBB\xBF");
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(LineEnding, ending);
        QFETCH(bool, bom);
        QFETCH(QByteArray, bytes);
        QCOMPARE(TextFileCodec::encode(text, TextFileFormat{ending, bom}), bytes);
    }

    // The ending most lines have, counted on the bytes: multi-byte characters
    // and the mark beside the breaks do not count; CR LF wins a tie with LF,
    // a lone CR needs more lines than both.
    void lineEndings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<LineEnding>("common");
        // clang-format off
        QTest::newRow("none")               << QByteArray("abc")                  << LineEnding::lf;
        QTest::newRow("empty with mark")    << QByteArray("\xEF\xBB\xBF")         << LineEnding::lf;
        QTest::newRow("LF")                 << QByteArray("a\nb\n")               << LineEnding::lf;
        QTest::newRow("CR LF")              << QByteArray("\xEF\xBB\xBF\r\n\xC3\xA9\r\n") << LineEnding::crlf;
        QTest::newRow("lone CR")            << QByteArray("\xC3\xA9\ra\r")        << LineEnding::cr;
        // One CR LF and one LF: CR LF wins the tie.
        QTest::newRow("CR LF ties LF")      << QByteArray("a\r\nb\n")             << LineEnding::crlf;
        QTest::newRow("mostly LF")          << QByteArray("a\nb\nc\r\n")          << LineEnding::lf;
        // A lone CR tying with CR LF loses.
        QTest::newRow("CR ties CR LF")      << QByteArray("a\rb\r\n")             << LineEnding::crlf;
        // A lone CR tying with LF also loses.
        QTest::newRow("CR ties LF")         << QByteArray("a\rb\n")               << LineEnding::lf;
        // Two lone CRs outnumber one CR LF.
        QTest::newRow("mostly CR")          << QByteArray("a\rb\rc\r\nd")         << LineEnding::cr;
        QTest::newRow("LF CR is not a pair") << QByteArray("a\n\rb")              << LineEnding::lf;
        // One of each kind: CR LF wins the three-way tie.
        QTest::newRow("all three")          << QByteArray("a\r\nb\nc\rd")         << LineEnding::crlf;
        // clang-format on
    }
    void lineEndings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(LineEnding, common);
        const auto result = TextFileCodec::decode(bytes);
        QVERIFY(result.ok());
        QCOMPARE(result.commonEnding, common);
        // An edited text, all LFs, written with that ending comes back with it.
        QString edited = result.text;
        // CR LF is replaced first, so it becomes one LF rather than two.
        edited.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        const auto back =
            TextFileCodec::decode(TextFileCodec::encode(edited, {common, result.format.hasBom}));
        QCOMPARE(back.commonEnding, common);
    }
};

QTEST_APPLESS_MAIN(TestTextFileCodec)
#include "tst_textfilecodec.moc"
