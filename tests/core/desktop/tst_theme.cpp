/*
 * Checks the theme model: hex colour parsing, the built-in list, appearance names, and custom
 * themes read from JSON bytes, from one file and from a folder. fromFileData turns bytes plus a
 * file name into either a theme or one error line. The file rows fix the JSON rules through it.
 * The loadFile and loadCustom tests add rules for paths, folder listing, ordering, duplicate ids
 * and special files on top of the same outcome lines. The describe helpers flatten a theme or an
 * outcome into one string, so each expectation is a single comparison.
 */
#include "core/desktop/Theme.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString describe(const Theme &t)
{
    // Absent colour fields print as a dash, which keeps a missing field distinct from an empty
    // string.
    const auto opt = [](const std::optional<QString> &s) { return s ? *s : QStringLiteral("-"); };
    // Colours print as stored, so the file rows show that colour text is kept as written rather
    // than normalised.
    return QStringList{t.id,        t.name,       Theme::rawValue(t.appearance), opt(t.background),
                       opt(t.text), opt(t.accent)}
        .join(u'|');
}

QString describe(const Theme::FileOutcome &outcome)
{
    // The error line is compared only when no theme was built.
    return outcome.theme ? describe(*outcome.theme) : outcome.error;
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void color_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QList<int>>("rgba"); // channels 0 to 255

        // Accepted forms have 3, 6 or 8 hex digits, an optional single leading hash and either
        // letter case.
        QTest::newRow("with hash") << "#FBF8F1" << true << QList<int>{0xFB, 0xF8, 0xF1, 255};
        QTest::newRow("without hash") << "FBF8F1" << true << QList<int>{0xFB, 0xF8, 0xF1, 255};
        QTest::newRow("lower case") << "fbf8f1" << true << QList<int>{0xFB, 0xF8, 0xF1, 255};
        // Trimming removes Unicode blanks such as the no-break, ideographic and thin spaces of the
        // next row, but the line-break row below shows that a newline is not trimmed.
        QTest::newRow("blanks around")
            << " \t#fbf8f1  " << true << QList<int>{0xFB, 0xF8, 0xF1, 255};
        QTest::newRow("wide spaces around") << QString::fromUtf16(u"\u00A0\u3000#fbf8f1\u2009")
                                            << true << QList<int>{0xFB, 0xF8, 0xF1, 255};
        // With eight digits the alpha pair comes last, so 0x44 is alpha, not red.
        QTest::newRow("alpha last") << "#11223344" << true << QList<int>{0x11, 0x22, 0x33, 0x44};
        QTest::newRow("half alpha") << "#FBF8F180" << true << QList<int>{0xFB, 0xF8, 0xF1, 128};
        // Each of three digits is doubled, so a becomes 0xAA.
        QTest::newRow("three digits doubled")
            << "#abc" << true << QList<int>{0xAA, 0xBB, 0xCC, 255};
        QTest::newRow("short white") << "#fff" << true << QList<int>{255, 255, 255, 255};
        QTest::newRow("black") << "000000" << true << QList<int>{0, 0, 0, 255};
        QTest::newRow("transparent") << "#FFFFFF00" << true << QList<int>{255, 255, 255, 0};

        // The rejected texts are empty or blank ones, other digit counts, a blank after the hash,
        // a second hash or a sign, non-ASCII digits and colour words.
        QTest::newRow("empty") << "" << false << QList<int>{};
        QTest::newRow("blanks only") << "   " << false << QList<int>{};
        QTest::newRow("lone hash") << "#" << false << QList<int>{};
        QTest::newRow("two hashes") << "##fff" << false << QList<int>{};
        QTest::newRow("four digits") << "#ffff" << false << QList<int>{};
        QTest::newRow("five digits") << "#fffff" << false << QList<int>{};
        QTest::newRow("seven digits") << "fffffff" << false << QList<int>{};
        QTest::newRow("nine digits") << "fffffffff" << false << QList<int>{};
        QTest::newRow("blank after hash") << "# fff" << false << QList<int>{};
        QTest::newRow("not hex") << "#ggg" << false << QList<int>{};
        QTest::newRow("line break not trimmed") << "#fff\n" << false << QList<int>{};
        QTest::newRow("full-width digits")
            << QString::fromUtf16(u"\uFF10\uFF10\uFF10") << false << QList<int>{};
        QTest::newRow("sign") << "+fff" << false << QList<int>{};
        QTest::newRow("name") << "bleu" << false << QList<int>{};
    }
    void color()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QList<int>, rgba);
        const auto c = ThemeColor::fromHex(text);
        QCOMPARE(c.has_value(), valid);
        if (valid) {
            // Channels are compared as fractions of 255, so the half alpha 0x80 is 128/255 rather
            // than exactly 0.5.
            QCOMPARE(*c, (ThemeColor{rgba[0] / 255.0, rgba[1] / 255.0, rgba[2] / 255.0,
                                     rgba[3] / 255.0}));
        }
    }

    void builtIn()
    {
        // Built-ins come in a fixed order with the system theme first, which has no colours and
        // prints dashes.
        const QList<Theme> &themes = Theme::builtIn();
        QStringList got;
        for (const Theme &t : themes) {
            got << describe(t);
            // Each built-in colour must parse, which catches a typo in any hex constant.
            QVERIFY(t.invalidColorFields().isEmpty());
        }
        QCOMPARE(got, (QStringList{
                          "system|Système|system|-|-|-",
                          "paper|Papier|light|#FBF8F1|#2B2A27|#B4572E",
                          "sepia|Sépia|light|#F3E9D2|#4A3B2A|#9A5B13",
                          "tavirel|Ondrel|dark|#262B31|#E3E7EB|#7FB8A4",
                          "midnight|Minuit|dark|#0E1116|#C9D1D9|#58A6FF",
                      }));
        QCOMPARE(themes.first().id, Theme::systemId);
        QCOMPARE(QString(Theme::systemId), QStringLiteral("system"));
    }

    void colorFields()
    {
        // '#000' parses to opaque black, while text '' and accent 'bleu' are present but do not
        // parse. Their getters return nothing, and invalidColorFields names them in field order.
        const Theme t(QStringLiteral("x"), QStringLiteral("X"), Theme::Appearance::dark,
                      QStringLiteral("#000"), QStringLiteral(""), QStringLiteral("bleu"));
        QCOMPARE(t.backgroundColor(), (ThemeColor{0, 0, 0, 1}));
        QCOMPARE(t.textColor(), std::nullopt);
        QCOMPARE(t.accentColor(), std::nullopt);
        QCOMPARE(t.invalidColorFields(), (QStringList{"text", "accent"}));
        // A theme with no colours also gets nothing from its getters, yet reports no invalid
        // field: absent is not invalid.
        const Theme plain(QStringLiteral("y"), QStringLiteral("Y"), Theme::Appearance::light);
        QCOMPARE(plain.backgroundColor(), std::nullopt);
        QVERIFY(plain.invalidColorFields().isEmpty());
    }

    void appearanceRawValues_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("appearance"); // -1: none
        // Raw values must match exactly, with no case folding or trimming, and each accepted value
        // round-trips through rawValue.
        QTest::newRow("system") << "system" << int(Theme::Appearance::system);
        QTest::newRow("light") << "light" << int(Theme::Appearance::light);
        QTest::newRow("dark") << "dark" << int(Theme::Appearance::dark);
        QTest::newRow("capitalised") << "Dark" << -1;
        QTest::newRow("padded") << " dark" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void appearanceRawValues()
    {
        QFETCH(QString, raw);
        QFETCH(int, appearance);
        const auto got = Theme::appearanceFromRawValue(raw);
        QCOMPARE(got ? int(*got) : -1, appearance);
        if (got) QCOMPARE(Theme::rawValue(*got), raw);
    }

    void file_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected"); // the theme described, or the error line

        // Without an id, the id is custom. plus the lower-cased file name without its extension. A
        // given id keeps its case.
        QTest::newRow("name only")
            << "Bleu.json" << QByteArray("{\"name\":\"Bleu\"}") << "custom.bleu|Bleu|system|-|-|-";
        QTest::newRow("given id keeps its case")
            << "x.json" << QByteArray("{\"id\":\"Bleu\",\"name\":\"B\"}")
            << "custom.Bleu|B|system|-|-|-";
        // An empty or null id counts as absent and falls back to the file name.
        QTest::newRow("empty id is absent")
            << "Nuit.json" << QByteArray("{\"id\":\"\",\"name\":\"N\"}")
            << "custom.nuit|N|system|-|-|-";
        QTest::newRow("null id is absent")
            << "Nuit.json" << QByteArray("{\"id\":null,\"name\":\"N\"}")
            << "custom.nuit|N|system|-|-|-";
        QTest::newRow("file name with a space")
            << "Mon Theme.json" << QByteArray("{\"name\":\"M\"}")
            << "custom.mon theme|M|system|-|-|-";
        // Only the last extension is removed, matched in any case, so A.b.JSON gives a.b.
        QTest::newRow("inner dots and capital extension")
            << "A.b.JSON" << QByteArray("{\"name\":\"A\"}") << "custom.a.b|A|system|-|-|-";
        QTest::newRow("accented file name lower-cased")
            << QString::fromUtf16(u"ÉTÉ.json") << QByteArray("{\"name\":\"E\"}")
            << QString::fromUtf16(u"custom.été|E|system|-|-|-");
        // Colour texts are stored as written, blanks included: validity is checked but the text is
        // not rewritten.
        QTest::newRow("every member")
            << "full.json"
            << QByteArray("{\"id\":\"f\",\"name\":\"Forêt\",\"appearance\":\"dark\",\"background\":"
                          "\"#102010\","
                          "\"text\":\" #eee \",\"accent\":\"8fbc8f80\"}")
            << QString::fromUtf16(u"custom.f|Forêt|dark|#102010| #eee |8fbc8f80");
        // The next rows accept an empty name, treat null members as absent, ignore unknown members
        // and skip a UTF-8 byte-order mark.
        QTest::newRow("empty name accepted")
            << "e.json" << QByteArray("{\"name\":\"\"}") << "custom.e||system|-|-|-";
        QTest::newRow("null members absent")
            << "n.json"
            << QByteArray("{\"name\":\"N\",\"appearance\":null,\"background\":null,\"text\":null,"
                          "\"accent\":null}")
            << "custom.n|N|system|-|-|-";
        QTest::newRow("other members ignored")
            << "o.json" << QByteArray("{\"name\":\"O\",\"version\":2,\"extra\":{\"a\":[1,2]}}")
            << "custom.o|O|system|-|-|-";
        QTest::newRow("byte-order mark")
            << "b.json" << QByteArray("\xEF\xBB\xBF{\"name\":\"B\"}") << "custom.b|B|system|-|-|-";

        // Each malformed or mistyped input collapses into the one line 'name : JSON illisible'.
        // This covers a wrong-case appearance, a missing or null name, a non-string member, a top
        // level that is not an object, an empty file, a trailing comma, a comment and invalid
        // UTF-8.
        QTest::newRow("capitalised appearance")
            << "d.json" << QByteArray("{\"name\":\"D\",\"appearance\":\"Dark\"}")
            << "d.json : JSON illisible";
        QTest::newRow("no name") << "d.json" << QByteArray("{\"id\":\"d\"}")
                                 << "d.json : JSON illisible";
        QTest::newRow("null name")
            << "d.json" << QByteArray("{\"name\":null}") << "d.json : JSON illisible";
        QTest::newRow("number as name")
            << "d.json" << QByteArray("{\"name\":42}") << "d.json : JSON illisible";
        QTest::newRow("number as id")
            << "d.json" << QByteArray("{\"id\":7,\"name\":\"D\"}") << "d.json : JSON illisible";
        QTest::newRow("number as appearance")
            << "d.json" << QByteArray("{\"name\":\"D\",\"appearance\":1}")
            << "d.json : JSON illisible";
        QTest::newRow("number as colour")
            << "d.json" << QByteArray("{\"name\":\"D\",\"background\":12}")
            << "d.json : JSON illisible";
        QTest::newRow("boolean as colour")
            << "d.json" << QByteArray("{\"name\":\"D\",\"accent\":true}")
            << "d.json : JSON illisible";
        QTest::newRow("array as name")
            << "d.json" << QByteArray("{\"name\":[\"D\"]}") << "d.json : JSON illisible";
        QTest::newRow("top-level array")
            << "d.json" << QByteArray("[{\"name\":\"D\"}]") << "d.json : JSON illisible";
        QTest::newRow("top-level string")
            << "d.json" << QByteArray("\"D\"") << "d.json : JSON illisible";
        QTest::newRow("empty file") << "d.json" << QByteArray() << "d.json : JSON illisible";
        QTest::newRow("trailing comma")
            << "d.json" << QByteArray("{\"name\":\"D\",}") << "d.json : JSON illisible";
        QTest::newRow("comment") << "d.json" << QByteArray("{\"name\":\"D\"} // x")
                                 << "d.json : JSON illisible";
        QTest::newRow("invalid UTF-8")
            << "d.json" << QByteArray("{\"name\":\"\xC3\x28\"}") << "d.json : JSON illisible";

        // A colour that is a string but not valid hex gets its own error naming the field.
        QTest::newRow("colour word")
            << "bleu.json" << QByteArray("{\"name\":\"B\",\"background\":\"bleu\"}")
            << "bleu.json : couleur invalide (background)";
        // Bad fields are listed in the order background, text, accent, whatever their order in the
        // JSON.
        QTest::newRow("two bad colours in field order")
            << "bleu.json"
            << QByteArray(
                   "{\"name\":\"B\",\"accent\":\"#12\",\"text\":\"#fff\",\"background\":\"x\"}")
            << "bleu.json : couleur invalide (background, accent)";
        // Unlike null, an empty string is a present colour, so it is reported as invalid.
        QTest::newRow("empty colour is present")
            << "t.json" << QByteArray("{\"name\":\"T\",\"text\":\"\"}")
            << "t.json : couleur invalide (text)";
    }
    void file()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(describe(Theme::fromFileData(json, fileName)), expected);
    }

    void loadCustom()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString dir = tmp.filePath(QStringLiteral("themes"));
        const QString outside = tmp.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(dir) && QDir().mkpath(outside));
        const auto put = [&](const QString &name, const QByteArray &bytes) {
            QVERIFY2(TestSupport::writeFile(dir + u'/' + name, bytes), qPrintable(name));
        };
        const auto link = [&](const QString &target, const QString &name) {
            QVERIFY(QFile::link(target, dir + u'/' + name));
        };

        put("b.json", "{\"name\":\"B\"}");
        put("A.json", "{\"name\":\"A\"}");
        put("a.json", "{\"name\":\"petit a\"}"); // custom.a again, sorts after A.json
        put("Z.json", "{\"name\":\"Z\",\"appearance\":\"light\"}");
        put("c.JSON", "{\"name\":\"C\"}");
        put("bad.json", "{\"name\":");
        put("wrongtype.json", "{\"name\":\"W\",\"text\":0}");
        put("dup1.json", "{\"id\":\"same\",\"name\":\"1\"}");
        put("dup2.json", "{\"id\":\"same\",\"name\":\"2\"}");
        // col1 fails on its accent and so does not claim id x, which lets col2 load as custom.x
        // with no duplicate error.
        put("col1.json", "{\"id\":\"x\",\"name\":\"bad\",\"accent\":\"#12345\"}");
        put("col2.json", "{\"id\":\"x\",\"name\":\"good\"}");
        // The hidden file loads as custom..hidden. '.json' alone, with an empty stem, is neither
        // loaded nor reported.
        put(".hidden.json", "{\"name\":\"H\"}");
        put(".json", "{\"name\":\"no extension\"}");
        // Other extensions are skipped without an error, as is everything inside sub: the listing
        // does not recurse.
        put("notes.txt", "{\"name\":\"T\"}");
        put("x.json.bak", "{\"name\":\"T\"}");
        QVERIFY(QDir().mkpath(dir + "/sub"));
        put("sub/inner.json", "{\"name\":\"I\"}");
        // A folder named like a JSON file is listed and then reported as unreadable.
        QVERIFY(QDir().mkpath(dir + "/folder.json"));
        // Order by code points of the composed names: é (U+00E9) after f, and
        // U+FF21 before U+1F600 although its UTF-16 unit sorts after.
        put(QString::fromUtf16(u"e\u0301.json"), "{\"name\":\"e-acute\"}");
        put("f.json", "{\"name\":\"f\"}");
        put(QString::fromUtf16(u"\U0001F600.json"), "{\"name\":\"emoji\"}");
        put(QString::fromUtf16(u"\uFF21.json"), "{\"name\":\"wide A\"}");

        QVERIFY(TestSupport::writeFile(outside + "/real.txt", "{\"name\":\"linked\"}"));
        // A link to a readable file is followed, while links to a missing target or to a folder
        // are reported as unreadable.
        link(outside + "/real.txt", "link.json");
        link(outside + "/missing.txt", "dangling.json");
        link(outside, "linkdir.json");

        QByteArray exact = "{\"name\":\"exact\"}";
        // The padding makes size1 exactly maxFileSize bytes, which loads; size2 is one byte more
        // and is refused.
        exact.append(QByteArray(Theme::maxFileSize - exact.size(), ' '));
        put("size1.json", exact);
        put("size2.json", exact + ' ');
        // Opening a named pipe for reading can block until a writer appears. The timing check
        // below shows that the loader gets past it without waiting.
        QVERIFY(::mkfifo(QFile::encodeName(dir + "/fifo.json").constData(), 0600) == 0);

        QElapsedTimer timer;
        timer.start();
        const Theme::CustomThemes loaded = Theme::loadCustom(dir);
        QVERIFY(timer.elapsed() < 5000); // the FIFO was not waited on

        QStringList themes;
        for (const Theme &t : loaded.themes)
            themes << t.id + u'|' + t.name;
        // Themes follow file names by code point, '.' before capitals before lower case. So A.json
        // takes custom.a ahead of a.json, and dup1 takes same ahead of dup2. The decomposed é name
        // sorts by its composed form after f.json, yet its id keeps the decomposed spelling, and
        // the full-width A is lower-cased in its id.
        QCOMPARE(themes, (QStringList{
                             "custom..hidden|H",
                             "custom.a|A",
                             "custom.z|Z",
                             "custom.b|B",
                             "custom.c|C",
                             "custom.x|good",
                             "custom.same|1",
                             "custom.f|f",
                             "custom.link|linked",
                             "custom.size1|exact",
                             QString::fromUtf16(u"custom.e\u0301|e-acute"),
                             QString::fromUtf16(u"custom.\uFF41|wide A"),
                             QString::fromUtf16(u"custom.\U0001F600|emoji"),
                         }));
        // Errors come one line per file, in the same file-name order as the themes.
        QCOMPARE(loaded.errors, (QStringList{
                                    "a.json : identifiant déjà utilisé",
                                    "bad.json : JSON illisible",
                                    "col1.json : couleur invalide (accent)",
                                    "dangling.json : JSON illisible",
                                    "dup2.json : identifiant déjà utilisé",
                                    "fifo.json : JSON illisible",
                                    "folder.json : JSON illisible",
                                    "linkdir.json : JSON illisible",
                                    "size2.json : JSON illisible",
                                    "wrongtype.json : JSON illisible",
                                }));
    }

    void nonUtf8FileName()
    {
        // The file is opened by its raw name even though its shown name is lossy.
        QTemporaryDir tmp;
        // The lone byte 0xE9 is not valid UTF-8, so this name cannot be decoded into a QString
        // without loss.
        const QByteArray path = QFile::encodeName(tmp.path()) + "/caf\xE9.json";
        FILE *raw = std::fopen(path.constData(), "wb");
        QVERIFY(raw);
        const QByteArray json = "{\"name\":\"Latin\"}";
        QCOMPARE(std::fwrite(json.constData(), 1, size_t(json.size()), raw), size_t(json.size()));
        std::fclose(raw);
        const Theme::CustomThemes loaded = Theme::loadCustom(tmp.path());
        // QTemporaryDir cannot remove a name it cannot decode.
        QCOMPARE(::unlink(path.constData()), 0);
        QVERIFY(loaded.errors.isEmpty());
        QCOMPARE(loaded.themes.size(), 1);
        QCOMPARE(loaded.themes.first().name, QStringLiteral("Latin"));
        // Only the prefix is checked, since the rest of the id depends on how the undecodable byte
        // is shown.
        QVERIFY(loaded.themes.first().id.startsWith(QLatin1StringView("custom.caf")));
    }

    // A missing folder, a path naming a file, an empty folder and a folder with only a text file
    // and a sub folder each give no themes and no errors.
    void unlistableFolder_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing") << "nowhere";
        QTest::newRow("a file") << "file.json";
        QTest::newRow("empty folder") << "empty";
        QTest::newRow("no json entries") << "other";
    }
    void unlistableFolder()
    {
        QFETCH(QString, relative);
        QTemporaryDir tmp;
        QVERIFY(TestSupport::writeFile(tmp.filePath("file.json"), "{\"name\":\"F\"}"));
        QVERIFY(QDir(tmp.path()).mkpath("empty"));
        QVERIFY(QDir(tmp.path()).mkpath("other/sub"));
        QVERIFY(TestSupport::writeFile(tmp.filePath("other/readme.txt"), "x"));
        const Theme::CustomThemes loaded = Theme::loadCustom(tmp.filePath(relative));
        QVERIFY(loaded.themes.isEmpty());
        QVERIFY(loaded.errors.isEmpty());
    }

    void loadFile()
    {
        QTemporaryDir tmp;
        QVERIFY(TestSupport::writeFile(tmp.filePath("Bleu.json"),
                                       "{\"name\":\"Bleu\",\"accent\":\"#00f\"}"));
        // One file follows the same reading rules, and the accent keeps its written form #00f.
        QCOMPARE(describe(Theme::loadFile(tmp.filePath("Bleu.json"))),
                 "custom.bleu|Bleu|system|-|-|#00f");
        // A missing file and a folder path both give the unreadable-JSON line, labelled with the
        // last path component only.
        QCOMPARE(describe(Theme::loadFile(tmp.filePath("none.json"))),
                 "none.json : JSON illisible");
        QCOMPARE(describe(Theme::loadFile(tmp.path())),
                 QFileInfo(tmp.path()).fileName() + " : JSON illisible");
    }
};

QTEST_APPLESS_MAIN(TestTheme)
#include "tst_theme.moc"
