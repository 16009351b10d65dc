/*
 * Checks AppSettings against INI files in a temporary folder: the defaults of an empty store, how
 * hand-written values are read and corrected, how setters write through, and the order in which
 * each assignment emits willChange, the property's notify signal and defaultsChanged. Each test
 * builds a QSettings on a fresh path from newFile, wraps it in an AppSettings with a keyboard
 * layout, and reads the properties back. Many tests read back after relaunchCopy, so values return
 * as untyped text, as a new launch would see them. The shortcut tests also vary the layout to see
 * which key the default hot key lands on.
 */
#include "app/services/AppSettings.h"
#include "platform/x11/NamedKeyboardLayout.h"

#include "fakes/FakeKeyboardLayout.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QMetaProperty>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using M = KeyShortcut::Modifiers;

// Registers the optional shortcut as a metatype so effectiveHotKey_data can use it as a column
// type.
Q_DECLARE_METATYPE(std::optional<KeyShortcut>)

namespace {

// The property of that name as a plain value; shortcuts as their JSON text
// or "none".
QVariant valueOf(const AppSettings &s, const QString &name)
{
    // Shortcuts become their JSON text so that one QString QVariant can hold either a set shortcut
    // or the "none" of an empty one, which is the form the expected column of
    // readsHandWrittenFiles_data uses.
    auto shortcut = [](const std::optional<KeyShortcut> &k) {
        return QVariant(k ? QString::fromUtf8(k->toJson()) : u"none"_s);
    };
    // The table is built on each call and its lambdas capture s by reference, so they are used
    // only within this call.
    const std::map<QString, std::function<QVariant()>> getters{
        {u"showInDock"_s, [&] { return QVariant(s.showInDock()); }},
        {u"pinOnTop"_s, [&] { return QVariant(s.pinOnTop()); }},
        {u"markdown"_s, [&] { return QVariant(s.markdown()); }},
        {u"keywords"_s, [&] { return QVariant(s.keywords()); }},
        {u"calculations"_s, [&] { return QVariant(s.calculations()); }},
        {u"currencyRates"_s, [&] { return QVariant(s.currencyRates()); }},
        {u"hotKey"_s, [&] { return shortcut(s.hotKey()); }},
        {u"captureHotKey"_s, [&] { return shortcut(s.captureHotKey()); }},
        {u"themeID"_s, [&] { return QVariant(s.themeID()); }},
        {u"opacity"_s, [&] { return QVariant(s.opacity()); }},
        {u"blur"_s, [&] { return QVariant(s.blur()); }},
        {u"clipboardHistory"_s, [&] { return QVariant(s.clipboardHistory()); }},
        {u"clipboardLimit"_s, [&] { return QVariant(s.clipboardLimit()); }},
        {u"maskEnvValues"_s, [&] { return QVariant(s.maskEnvValues()); }},
    };
    // std::map::at throws std::out_of_range for any name not listed above, so a misspelt property
    // in a data row cannot silently compare against an empty value.
    return getters.at(name)();
}

} // namespace

class TestAppSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts the files made so far; newFile bumps it first, so the first path is settings-1.conf
    // and no path is reused within a run.
    int m_files = 0;
    // The layout given to every AppSettings whose test does not depend on which key types what.
    const FakeKeyboardLayout m_layout;

    // A new settings file with the given INI text (empty: no file at all).
    QString newFile(const QByteArray &ini = {})
    {
        const QString path = m_dir.filePath(u"settings-%1.conf"_s.arg(++m_files));
        if (!ini.isEmpty()) {
            QFile f(path);
            // A failed open or a short write aborts the whole run, because every later check would
            // otherwise read the wrong file.
            if (!f.open(QIODevice::WriteOnly) || f.write(ini) != ini.size())
                qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

    // The store as the next launch reads it: QSettings keeps values typed
    // within one process, so the file is copied to a path never opened before.
    QString relaunchCopy(QSettings &store)
    {
        // Flushes pending values first, so that the copy holds what the setters wrote.
        store.sync();
        QFile f(store.fileName());
        // A store that never wrote anything has no file; the copy is then a fresh path with no
        // file either.
        if (!f.open(QIODevice::ReadOnly)) return newFile();
        return newFile(f.readAll());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode points QStandardPaths at test locations, so userStoreLocation, the one test
        // that lets AppSettings open its own store, never touches the user's real configuration.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    void defaultsWithAnEmptyStore()
    {
        const QString path = newFile();
        QSettings store(path, QSettings::IniFormat);
        const AppSettings s(&store, m_layout);
        QCOMPARE(s.showInDock(), true);
        QCOMPARE(s.pinOnTop(), false);
        QCOMPARE(s.markdown(), true);
        QCOMPARE(s.keywords(), true);
        QCOMPARE(s.calculations(), true);
        QCOMPARE(s.currencyRates(), false);
        QCOMPARE(s.hotKey(), std::optional<KeyShortcut>());
        QCOMPARE(s.captureHotKey(), std::optional<KeyShortcut>());
        QCOMPARE(s.themeID(), u"system"_s);
        QCOMPARE(s.opacity(), 1.0);
        QCOMPARE(s.blur(), false);
        QCOMPARE(s.clipboardHistory(), false);
        QCOMPARE(s.clipboardLimit(), 20);
        QCOMPARE(s.maskEnvValues(), true);
        QCOMPARE(s.hotKeyError(), std::optional<QString>());
        QCOMPARE(s.captureHotKeyError(), std::optional<QString>());
        QCOMPARE(s.isRecordingShortcut(), false);
        // Defaults live in code: nothing reaches the store.
        QVERIFY(store.allKeys().isEmpty());
        store.sync();
        // sync with no keys creates no file, so the file's absence shows that no default was
        // written.
        QVERIFY(!QFile::exists(path));
    }

    void readsHandWrittenFiles_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        auto row = [](const char *name, const char *line, const char *property, QVariant value) {
            QTest::newRow(name) << QByteArray("[General]\n") + line + '\n'
                                << QString::fromLatin1(property) << value;
        };
        // Booleans are taken only from the exact words true and false, quoted or not; no, 0, yes,
        // True, 1 and other text all leave the default. For example, showInDock=0 still reads
        // true.
        row("showInDock false", "showInDock=false", "showInDock", false);
        row("showInDock no is not a Boolean", "showInDock=no", "showInDock", true);
        row("showInDock 0 is not a Boolean", "showInDock=0", "showInDock", true);
        row("quoted false", "showInDock=\"false\"", "showInDock", false);
        row("pinOnTop true", "pinOnTop=true", "pinOnTop", true);
        row("pinOnTop yes is not a Boolean", "pinOnTop=yes", "pinOnTop", false);
        row("pinOnTop True is not a Boolean", "pinOnTop=True", "pinOnTop", false);
        row("markdown false", "markdown=false", "markdown", false);
        row("keywords false", "keywords=false", "keywords", false);
        row("calculations false", "calculations=false", "calculations", false);
        row("currencyRates true", "currencyRates=true", "currencyRates", true);
        row("currencyRates garbage", "currencyRates=@Invalid()", "currencyRates", false);
        row("blur true", "blur=true", "blur", true);
        row("blur no", "blur=no", "blur", false);
        row("clipboardHistory true", "clipboardHistory=true", "clipboardHistory", true);
        row("clipboardHistory 1", "clipboardHistory=1", "clipboardHistory", false);
        row("maskEnvValues false", "maskEnvValues=false", "maskEnvValues", false);
        row("maskEnvValues garbage", "maskEnvValues=nein", "maskEnvValues", true);

        // Numeric opacity is clamped to 0.35..1.0: 0.2 reads 0.35, 1.7 reads 1.0, and -3 and 1e-3
        // read 0.35. Text that is not a single number with optional padding (abc, empty, 0.5x,
        // 0,5, nan) gives the default 1.0, while -inf is clamped to the lower bound.
        row("opacity 0.2 raised", "opacity=0.2", "opacity", 0.35);
        row("opacity 1.7 lowered", "opacity=1.7", "opacity", 1.0);
        row("opacity 0.5", "opacity=0.5", "opacity", 0.5);
        row("opacity lower bound", "opacity=0.35", "opacity", 0.35);
        row("opacity integer", "opacity=1", "opacity", 1.0);
        row("opacity negative", "opacity=-3", "opacity", 0.35);
        row("opacity exponent", "opacity=1e-3", "opacity", 0.35);
        row("opacity padded", "opacity= 0.5 ", "opacity", 0.5);
        row("opacity text", "opacity=abc", "opacity", 1.0);
        row("opacity empty", "opacity=", "opacity", 1.0);
        row("opacity trailing text", "opacity=0.5x", "opacity", 1.0);
        row("opacity decimal comma", "opacity=0,5", "opacity", 1.0);
        row("opacity nan", "opacity=nan", "opacity", 1.0);
        row("opacity inf", "opacity=inf", "opacity", 1.0);
        row("opacity minus inf", "opacity=-inf", "opacity", 0.35);

        // Among these rows, only 10 and 50 are kept. The values 30, 0, negatives, 10.0, text and a
        // number beyond qint64 all give the default 20.
        row("limit 10", "clipboardLimit=10", "clipboardLimit", qint64(10));
        row("limit 50", "clipboardLimit=50", "clipboardLimit", qint64(50));
        row("limit 30 unsupported", "clipboardLimit=30", "clipboardLimit", qint64(20));
        row("limit 0 unsupported", "clipboardLimit=0", "clipboardLimit", qint64(20));
        row("limit negative", "clipboardLimit=-10", "clipboardLimit", qint64(20));
        row("limit fraction", "clipboardLimit=10.0", "clipboardLimit", qint64(20));
        row("limit text", "clipboardLimit=ten", "clipboardLimit", qint64(20));
        row("limit huge", "clipboardLimit=99999999999999999999", "clipboardLimit", qint64(20));

        // QSettings reads an unquoted comma as a string list, which is no theme name and falls
        // back to system; when quoted, the comma stays inside one string. An empty value is kept
        // as the empty string and is not replaced by the default.
        row("themeID", "themeID=ocean", "themeID", u"ocean"_s);
        row("themeID quoted with a comma", "themeID=\"a,b\"", "themeID", u"a,b"_s);
        row("themeID list", "themeID=a,b", "themeID", u"system"_s);
        row("themeID empty", "themeID=", "themeID", QString(u""_s));

        // The JSON sits inside a quoted INI string with escaped quotes; the @ByteArray form, which
        // QSettings decodes to bytes, is accepted too. Unquoted, the text loses its inner quotes
        // and is no longer JSON, and a fractional keyCode is refused: both read as none. The
        // captureHotKey row shows that the JSON comes back with keyCode first, whatever order it
        // was written in.
        row("hotKey as written", "hotKey=\"{\\\"keyCode\\\":12,\\\"modifiers\\\":2048}\"", "hotKey",
            u"{\"keyCode\":12,\"modifiers\":2048}"_s);
        row("hotKey as bytes",
            "hotKey=\"@ByteArray({\\\"keyCode\\\":122,\\\"modifiers\\\":4352})\"", "hotKey",
            u"{\"keyCode\":122,\"modifiers\":4352}"_s);
        row("hotKey unquoted loses its quotes", "hotKey={\"keyCode\":12,\"modifiers\":2048}",
            "hotKey", u"none"_s);
        row("hotKey fraction", "hotKey=\"{\\\"keyCode\\\":1.5,\\\"modifiers\\\":2048}\"", "hotKey",
            u"none"_s);
        row("hotKey garbage", "hotKey=garbage", "hotKey", u"none"_s);
        row("captureHotKey", "captureHotKey=\"{\\\"modifiers\\\":256,\\\"keyCode\\\":0}\"",
            "captureHotKey", u"{\"keyCode\":0,\"modifiers\":256}"_s);
    }
    void readsHandWrittenFiles()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        // A fresh file for each row, so no row sees values that QSettings cached for another.
        QSettings store(newFile(ini), QSettings::IniFormat);
        const AppSettings s(&store, m_layout);
        QCOMPARE(valueOf(s, property), expected);
    }

    void correctionsStayInMemory()
    {
        // Three values that reading corrects: a shortcut that is not JSON, an unsupported limit
        // and an opacity below the bound.
        const QByteArray ini = "[General]\ncaptureHotKey=garbage\nclipboardLimit=30\nopacity=0.2\n";
        const QString path = newFile(ini);
        {
            QSettings store(path, QSettings::IniFormat);
            const AppSettings s(&store, m_layout);
            QCOMPARE(s.opacity(), 0.35);
            QCOMPARE(s.clipboardLimit(), 20);
            QCOMPARE(s.captureHotKey(), std::optional<KeyShortcut>());
            // The store still holds the raw text; the corrected values exist only inside the
            // AppSettings object.
            QCOMPARE(store.value(u"opacity"_s), QVariant(u"0.2"_s));
            QCOMPARE(store.value(u"clipboardLimit"_s), QVariant(u"30"_s));
            QCOMPARE(store.value(u"captureHotKey"_s), QVariant(u"garbage"_s));
        }
        // Leaving the scope destroys the QSettings, which would write back any change; the file
        // matching byte for byte shows that none was made.
        QCOMPARE(TestSupport::readFile(path), ini);
    }

    void assignmentsWriteThrough()
    {
        QSettings store(newFile(), QSettings::IniFormat);
        AppSettings s(&store, m_layout);
        s.setOpacity(0.2);
        s.setClipboardLimit(30);
        s.setThemeID(u"ocean"_s);
        s.setBlur(true);
        s.setMaskEnvValues(false);
        // Assignment neither clamps nor validates...
        QCOMPARE(s.opacity(), 0.2);
        QCOMPARE(s.clipboardLimit(), 30);
        // Within this process QSettings returns what was set, so the unclamped numbers come back
        // exactly as given.
        QCOMPARE(store.value(u"opacity"_s).toDouble(), 0.2);
        QCOMPARE(store.value(u"clipboardLimit"_s).toLongLong(), 30);
        // ...the next launch does.
        QSettings next(relaunchCopy(store), QSettings::IniFormat);
        const AppSettings relaunched(&next, m_layout);
        // On relaunch the rules for hand-written files apply: 0.2 becomes 0.35 and 30 becomes 20,
        // while the valid values survive.
        QCOMPARE(relaunched.opacity(), 0.35);
        QCOMPARE(relaunched.clipboardLimit(), 20);
        QCOMPARE(relaunched.themeID(), u"ocean"_s);
        QCOMPARE(relaunched.blur(), true);
        QCOMPARE(relaunched.maskEnvValues(), false);
        // Read from the copied file, the Boolean comes back as the text true rather than a bool,
        // and the getter above still reads it as true.
        QCOMPARE(next.value(u"blur"_s), QVariant(u"true"_s));
    }

    void shortcutsRoundTrip()
    {
        QSettings store(newFile(), QSettings::IniFormat);
        AppSettings s(&store, m_layout);
        // Keycode 122 with command and control is stored with modifiers 4352 in the JSON checked
        // below.
        const KeyShortcut ctrlSuperF1{122, M::command | M::control};
        s.setHotKey(ctrlSuperF1);
        // The relaunch compare expects the raw 0x10800u, so modifier bits outside the named ones
        // survive the round trip.
        s.setCaptureHotKey(KeyShortcut{0, M::option | 0x10000u});
        QCOMPARE(store.value(u"hotKey"_s), QVariant(u"{\"keyCode\":122,\"modifiers\":4352}"_s));
        {
            QSettings next(relaunchCopy(store), QSettings::IniFormat);
            const AppSettings relaunched(&next, m_layout);
            QCOMPARE(relaunched.hotKey(), std::optional(ctrlSuperF1));
            QCOMPARE(relaunched.captureHotKey(), std::optional(KeyShortcut{0, 0x10800u}));
        }
        // Clearing the shortcut removes the key instead of writing a none value, so a relaunch
        // sees the default.
        s.setHotKey(std::nullopt);
        QVERIFY(!store.contains(u"hotKey"_s));
        QSettings next(relaunchCopy(store), QSettings::IniFormat);
        const AppSettings relaunched(&next, m_layout);
        QCOMPARE(relaunched.hotKey(), std::optional<KeyShortcut>());
    }

    void announcesBeforeHoldingAndWritesBeforeTelling()
    {
        const QString path = newFile();
        QSettings store(path, QSettings::IniFormat);
        AppSettings s(&store, m_layout);
        QStringList events;
        QObject context;
        // Each handler records the getter's value and, where relevant, what the store holds at
        // that moment, so the list shows the order of reads, signals and writes.
        connect(&s, &AppSettings::pinOnTopChanged, &context, [&](bool value) {
            events << u"signal %1, property %2, stored %3"_s.arg(value)
                          .arg(s.pinOnTop())
                          .arg(store.value(u"pinOnTop"_s, u"none"_s).toString());
        });
        connect(&s, &AppSettings::willChange, &context,
                [&] { events << u"will change, property %1"_s.arg(s.pinOnTop()); });
        connect(&s, &AppSettings::defaultsChanged, &context, [&](const QString &key) {
            // Another reader of the same store sees the new value.
            QSettings reader(path, QSettings::IniFormat);
            events << u"%1 changed, property %2, read %3"_s.arg(key)
                          .arg(s.pinOnTop())
                          .arg(reader.value(key).toString());
        });
        s.setPinOnTop(true);
        // The expected order is as follows. First, willChange while the old value still reads.
        // Next, the notify signal with the new value while both the getter and the store are still
        // old. Last, defaultsChanged once the property reads 1 and a second QSettings on the same
        // path reads true.
        QCOMPARE(events, (QStringList{
                             u"will change, property 0"_s,
                             u"signal 1, property 0, stored none"_s,
                             u"pinOnTop changed, property 1, read true"_s,
                         }));
    }

    void equalValuesAnnounceAndWrite()
    {
        QSettings store(newFile(), QSettings::IniFormat);
        AppSettings s(&store, m_layout);
        QSignalSpy seen(&s, &AppSettings::pinOnTopChanged);
        QSignalSpy will(&s, &AppSettings::willChange);
        QSignalSpy changed(&s, &AppSettings::defaultsChanged);
        s.setPinOnTop(false);
        s.setPinOnTop(false);
        // There is no equality check: assigning the value already held still emits all three
        // signals and writes the key each time.
        QCOMPARE(seen, (QList<QVariantList>{{false}, {false}}));
        QCOMPARE(will.size(), 2);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).at(0).toString(), u"pinOnTop"_s);
        // The value reads back as a bool, not as text, because QSettings keeps values typed within
        // one process.
        QCOMPARE(store.value(u"pinOnTop"_s), QVariant(false));
    }

    void everyPropertyAnnouncesUnderItsName()
    {
        // Assigning each property its own value through the meta-object, as a
        // settings form bound by name does.
        QSettings store(newFile(), QSettings::IniFormat);
        AppSettings s(&store, m_layout);
        const QMetaObject *meta = s.metaObject();
        QStringList stored, transient;
        // propertyOffset skips the properties QObject declares, so the loop visits only
        // AppSettings's own properties, in declaration order, which both expected lists below rely
        // on.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QString name = QString::fromLatin1(property.name());
            // Each notify signal must be named after its property followed by Changed.
            QCOMPARE(property.notifySignal().name(), property.name() + "Changed"_ba);
            QSignalSpy notified(&s, property.notifySignal());
            QSignalSpy written(&s, &AppSettings::defaultsChanged);
            // Writing back the value just read counts as an assignment and emits all the same.
            QVERIFY(property.write(&s, property.read(&s)));
            QCOMPARE(notified.size(), 1);
            // A stored property emits defaultsChanged once under its own name; a transient one
            // emits nothing.
            QVERIFY2(written.size() <= 1, qPrintable(name));
            if (written.isEmpty()) {
                transient << name;
            } else {
                QCOMPARE(written.first().first().toString(), name);
                stored << name;
            }
        }
        QCOMPARE(stored,
                 (QStringList{u"showInDock"_s, u"pinOnTop"_s, u"markdown"_s, u"keywords"_s,
                              u"calculations"_s, u"currencyRates"_s, u"hotKey"_s,
                              u"captureHotKey"_s, u"themeID"_s, u"opacity"_s, u"blur"_s,
                              u"clipboardHistory"_s, u"clipboardLimit"_s, u"maskEnvValues"_s}));
        QCOMPARE(transient, (QStringList{u"hotKeyError"_s, u"captureHotKeyError"_s,
                                         u"isRecordingShortcut"_s}));
        // Unchanged values are written all the same; no shortcut is none, a
        // removed key.
        QStringList keys = store.allKeys();
        keys.sort();
        QStringList expected = stored;
        // hotKey and captureHotKey default to none, and writing none removes the key, so they are
        // the only stored properties without a key in the file.
        expected.removeAll(u"hotKey"_s);
        expected.removeAll(u"captureHotKey"_s);
        expected.sort();
        QCOMPARE(keys, expected);
    }

    void transientPropertiesAreNotStored()
    {
        QSettings store(newFile(), QSettings::IniFormat);
        AppSettings s(&store, m_layout);
        QList<std::optional<QString>> errors;
        // Only hotKeyErrorChanged is recorded, so the nullopt given to the capture error and the
        // recording flag must not appear in this list.
        connect(&s, &AppSettings::hotKeyErrorChanged, this,
                [&](const std::optional<QString> &e) { errors << e; });
        QSignalSpy will(&s, &AppSettings::willChange);
        QSignalSpy changed(&s, &AppSettings::defaultsChanged);
        s.setHotKeyError(u"Raccourci déjà utilisé"_s);
        s.setCaptureHotKeyError(std::nullopt);
        s.setIsRecordingShortcut(true);
        QCOMPARE(errors, (QList<std::optional<QString>>{u"Raccourci déjà utilisé"_s}));
        QCOMPARE(s.hotKeyError(), std::optional(u"Raccourci déjà utilisé"_s));
        QCOMPARE(s.isRecordingShortcut(), true);
        // Each transient setter still emits willChange, three in all, but none of them writes the
        // store or emits defaultsChanged.
        QCOMPARE(will.size(), 3);
        QCOMPARE(changed.size(), 0);
        QVERIFY(store.allKeys().isEmpty());
    }

    void subscriptionsEnd()
    {
        QSettings store(newFile(), QSettings::IniFormat);
        AppSettings s(&store, m_layout);
        int withContext = 0, cancelled = 0, kept = 0;
        auto context = std::make_unique<QObject>();
        // Three kinds of subscription: one tied to a context object, one ended by an explicit
        // disconnect, and one that is kept.
        connect(&s, &AppSettings::blurChanged, context.get(), [&](bool) { ++withContext; });
        const auto connection = connect(&s, &AppSettings::blurChanged, [&](bool) { ++cancelled; });
        connect(&s, &AppSettings::blurChanged, [&](bool) { ++kept; });
        QVERIFY(connection);
        s.setBlur(true);
        // Destroying the context drops the first connection; disconnect drops the second and
        // leaves its handle testing false.
        context.reset();
        QVERIFY(disconnect(connection));
        QVERIFY(!connection);
        s.setBlur(false);
        // Only the kept connection sees both assignments.
        QCOMPARE(withContext, 1);
        QCOMPARE(cancelled, 1);
        QCOMPARE(kept, 2);
    }

    void effectiveHotKey_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<std::optional<KeyShortcut>>("hotKey");
        QTest::addColumn<KeyShortcut>("expected");
        const std::optional<KeyShortcut> none;
        // The default is option plus the key that types a on the layout: keycode 0 on us and 12 on
        // fr. On ru no key types a, so keycode 0 is used. A chosen shortcut replaces the default
        // whatever the layout.
        QTest::newRow("us: the a key") << u"us"_s << none << KeyShortcut{0, M::option};
        QTest::newRow("fr: a is on another key") << u"fr"_s << none << KeyShortcut{12, M::option};
        QTest::newRow("ru: no key types a") << u"ru"_s << none << KeyShortcut{0, M::option};
        QTest::newRow("a chosen shortcut wins")
            << u"fr"_s << std::optional(KeyShortcut{96, 0}) << KeyShortcut{96, 0};
    }
    void effectiveHotKey()
    {
        QFETCH(QString, layout);
        QFETCH(std::optional<KeyShortcut>, hotKey);
        QFETCH(KeyShortcut, expected);
        const auto keyboard = NamedKeyboardLayout::create(layout);
        QVERIFY(keyboard);
        QSettings store(newFile(), QSettings::IniFormat);
        AppSettings s(&store, *keyboard);
        s.setHotKey(hotKey);
        QCOMPARE(s.effectiveHotKey(), expected);
    }

    void withoutALayoutTheDefaultKeyIsZero()
    {
        QSettings store(newFile(), QSettings::IniFormat);
        FakeKeyboardLayout keyboard;
        const AppSettings s(&store, keyboard);
        // A fake layout with no keys has nothing that types a, so the default falls back to
        // keycode 0.
        QCOMPARE(s.effectiveHotKey(), (KeyShortcut{0, M::option}));
        // The default key is looked up again at each read.
        keyboard.setKeys({{0, u"q"_s}, {12, u"a"_s}});
        // Keycode 12 now types a, so the same object answers 12 without being rebuilt.
        QCOMPARE(s.effectiveHotKey(), (KeyShortcut{12, M::option}));
    }

    void userStoreLocation()
    {
        // With no store given, AppSettings opens its own, checked here under the test-mode config
        // folder set in initTestCase.
        const AppSettings s(nullptr, m_layout);
        QCOMPARE(s.defaults()->fileName(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     u"/Ondrel/Ondrel.conf"_s);
        QCOMPARE(s.defaults()->format(), QSettings::NativeFormat);
    }
};

// QTEST_MAIN creates the application object and runs every private slot; the moc include supplies
// the meta-object code for the Q_OBJECT class declared above.
QTEST_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
