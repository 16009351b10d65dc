/*
 * Tests the store that lists the built-in themes followed by user themes read from JSON files in a
 * folder. Each user theme gets the id "custom." plus the file's base name. Every test gets a fresh
 * temporary folder and a fake revealer that records which paths were shown. make() connects the
 * store's two change signals so tests can check how many announcements were made and in what
 * order. The tests cover the folder's place beside the notes file, a missing folder creating
 * nothing, revealDirectory writing a sample only when nothing is at the path, lookup falling back
 * to "system", and reload as the only way folder changes appear.
 */
#include "app/services/ThemeStore.h"

#include "fakes/FakeFileRevealer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Keeps the store's order, so comparisons check ordering as well as membership.
QStringList ids(const QList<Theme> &themes)
{
    QStringList out;
    for (const Theme &t : themes)
        out << t.id;
    return out;
}

// The built-in themes in the order the store lists them.
const QStringList builtInIds{u"system"_s, u"paper"_s, u"sepia"_s, u"tavirel"_s, u"midnight"_s};

} // namespace

class TestThemeStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    FakeFileRevealer m_revealer;
    // Announcements of one store, in order: "themes:<count>" or "errors:<count>".
    QStringList m_announced;

    QString path(const QString &relative) const { return m_tmp->filePath(relative); }

    // Both signals append to m_announced, so the order of announcements can be checked later.
    std::unique_ptr<ThemeStore> make(const QString &directory)
    {
        auto store = std::make_unique<ThemeStore>(directory, m_revealer);
        connect(store.get(), &ThemeStore::themesChanged, this,
                [this](const QList<Theme> &t) { m_announced << u"themes:%1"_s.arg(t.size()); });
        connect(store.get(), &ThemeStore::errorsChanged, this,
                [this](const QStringList &e) { m_announced << u"errors:%1"_s.arg(e.size()); });
        return store;
    }

private Q_SLOTS:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // The revealer lives across tests, so its record is cleared here.
        m_revealer.revealed.clear();
        m_announced.clear();
    }

    void directoryBesideTheNotesFile()
    {
        // The themes folder is a sibling of the notes file, named "Themes".
        QCOMPARE(ThemeStore::directoryBeside(u"/home/u/.local/share/Ondrel/notes.json"_s),
                 u"/home/u/.local/share/Ondrel/Themes"_s);
    }

    void missingFolderGivesBuiltInsAndCreatesNothing()
    {
        const QString dir = path(u"a/Themes"_s);
        const auto store = make(dir);
        QCOMPARE(ids(store->themes()), builtInIds);
        QCOMPARE(store->themes(), Theme::builtIn());
        QVERIFY(store->errors().isEmpty());
        // Not even the parent "a" is created just by building the store.
        QVERIFY(!QFileInfo::exists(path(u"a"_s)));
        QVERIFY(m_revealer.revealed.isEmpty());
    }

    void revealCreatesFolderWithSample()
    {
        const QString dir = path(u"a/b/Themes"_s);
        const auto store = make(dir);
        store->revealDirectory();

        // Pins the sample's length, so any change to its text shows up here.
        QCOMPARE(ThemeStore::sampleText().size(), 138);
        QCOMPARE(TestSupport::readFile(dir + u"/exemple.json"_s), ThemeStore::sampleText());
        // The sample is the only entry, hidden ones included.
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"exemple.json"_s});
        // The sample comes after the built-ins, with an id taken from its file name "exemple".
        QCOMPARE(ids(store->themes()), builtInIds + QStringList{u"custom.exemple"_s});
        const Theme sample(u"custom.exemple"_s, u"Exemple"_s, Theme::Appearance::dark, u"#1E2A24"_s,
                           u"#E6EFE9"_s, u"#F2B84B"_s);
        QCOMPARE(store->themes().last(), sample);
        QVERIFY(store->errors().isEmpty());
        // Read again after the folder was made, themes announced first; then shown.
        QCOMPARE(m_announced, (QStringList{u"themes:6"_s, u"errors:0"_s}));
        QCOMPARE(m_revealer.revealed, QStringList{dir});
    }

    // Whatever already exists at the path is only shown: an empty folder, a
    // folder whose sample was deleted, a file, a dangling link.
    void revealExistingPathWritesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty folder") << "folder";
        QTest::newRow("sample deleted") << "deleted sample";
        QTest::newRow("file") << "file";
        QTest::newRow("dangling link") << "dangling link";
    }
    void revealExistingPathWritesNothing()
    {
        QFETCH(QString, kind);
        const QString dir = path(u"Themes"_s);
        if (kind == u"folder"_s) {
            QVERIFY(QDir().mkpath(dir));
        } else if (kind == u"deleted sample"_s) {
            // A first reveal writes the sample; clearing the record leaves only the second reveal
            // counted.
            make(dir)->revealDirectory();
            QVERIFY(QFile::remove(dir + u"/exemple.json"_s));
            m_revealer.revealed.clear();
        } else if (kind == u"file"_s) {
            QVERIFY(TestSupport::writeFile(dir, "not a folder"));
        } else {
            // The link points at a path that does not exist.
            QVERIFY(QFile::link(path(u"gone"_s), dir));
        }
        const auto store = make(dir);
        // Announcements made by construction are dropped, so only those from the reveal would
        // count.
        m_announced.clear();
        store->revealDirectory();

        QCOMPARE(ids(store->themes()), builtInIds);
        QVERIFY(m_announced.isEmpty());
        QVERIFY(!QFileInfo::exists(dir + u"/exemple.json"_s));
        // The reveal must not create the dangling link's target.
        QVERIFY(!QFileInfo::exists(path(u"gone"_s)));
        QCOMPARE(m_revealer.revealed, QStringList{dir});
    }

    // The folder cannot be made (a file stands where a parent should be):
    // nothing is created, the themes stay built-in, the folder is still shown.
    void revealWhenTheFolderCannotBeMade()
    {
        // A file at "a" makes "a/Themes" impossible to create.
        QVERIFY(TestSupport::writeFile(path(u"a"_s), "file"));
        const QString dir = path(u"a/Themes"_s);
        const auto store = make(dir);
        store->revealDirectory();
        QCOMPARE(ids(store->themes()), builtInIds);
        // A folder that cannot be made is not reported as a theme error.
        QVERIFY(store->errors().isEmpty());
        QCOMPARE(m_revealer.revealed, QStringList{dir});
    }

    void themeById_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("built-in") << "paper"
                                  << "paper";
        QTest::newRow("user theme") << "custom.bleu"
                                    << "custom.bleu";
        // Ids match by exact case only; any id that is not found falls back to "system".
        QTest::newRow("exact case only") << "Paper"
                                         << "system";
        // User themes are found only under their "custom." id.
        QTest::newRow("without the custom prefix") << "bleu"
                                                   << "system";
        QTest::newRow("empty id") << ""
                                  << "system";
        QTest::newRow("unknown id") << "custom.gone"
                                    << "system";
    }
    void themeById()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        const QString dir = path(u"Themes"_s);
        QVERIFY(QDir().mkpath(dir));
        // A file with only a name is enough to make a user theme.
        QVERIFY(TestSupport::writeFile(dir + u"/bleu.json"_s, R"({"name": "Bleu"})"));
        const auto store = make(dir);
        QCOMPARE(store->theme(id).id, expected);
    }

    void reloadFollowsTheFolder()
    {
        const QString dir = path(u"Themes"_s);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(TestSupport::writeFile(dir + u"/bleu.json"_s, R"({"name": "Bleu"})"));
        QVERIFY(TestSupport::writeFile(dir + u"/vert.json"_s, R"({"name": "Vert"})"));
        const auto store = make(dir);
        QCOMPARE(store->theme(u"custom.vert"_s).name, u"Vert"_s);

        // Nothing is watched: changes show only after a reload.
        QVERIFY(TestSupport::writeFile(dir + u"/bleu.json"_s, R"({"name": "Bleu",)"));
        QVERIFY(QFile::remove(dir + u"/vert.json"_s));
        // Still 5 built-ins plus 2 user themes, because nothing is reread yet.
        QCOMPARE(store->themes().size(), 7);
        QVERIFY(m_announced.isEmpty());

        store->reload();
        QCOMPARE(ids(store->themes()), builtInIds);
        QCOMPARE(store->errors(), QStringList{u"bleu.json : JSON illisible"_s});
        QCOMPARE(store->theme(u"custom.vert"_s).id, u"system"_s);
        // 5 is the built-ins alone; the error count is announced after the themes.
        QCOMPARE(m_announced, (QStringList{u"themes:5"_s, u"errors:1"_s}));
    }
};

QTEST_GUILESS_MAIN(TestThemeStore)
#include "tst_themestore.moc"
