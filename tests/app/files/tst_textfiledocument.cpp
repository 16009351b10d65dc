#include "app/files/TextFileDocument.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

unsigned modeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

} // namespace

class TestTextFileDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    // Nothing but a regular UTF-8 text file is read, and a refused file
    // leaves the document as it was.
    void readRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // clang-format off
        QTest::newRow("NUL byte") << "file"    << QByteArray("a\0b", 3)   << TextFileDocument::binaryReason();
        QTest::newRow("Latin-1")  << "file"    << QByteArray("caf\xe9\n") << TextFileDocument::notUTF8Reason();
        QTest::newRow("folder")   << "folder"  << QByteArray()            << TextFileDocument::notRegularReason();
        QTest::newRow("FIFO")     << "fifo"    << QByteArray()            << TextFileDocument::notRegularReason();
        QTest::newRow("missing")  << "missing" << QByteArray()            << TextFileDocument::missingReason();
        QTest::newRow("dangling") << "link"    << QByteArray()            << TextFileDocument::missingReason();
        // clang-format on
    }
    void readRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = m_dir->filePath(QStringLiteral("subject"));
        if (kind == u"file") QVERIFY(writeFile(path, bytes));
        if (kind == u"folder") QVERIFY(QDir().mkpath(path));
        if (kind == u"fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (kind == u"link") QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("gone")), path));

        TextFileDocument document;
        // A FIFO would block open() forever: the test times out if it does.
        const auto failure = document.read(path);
        QVERIFY(failure);
        QCOMPARE(failure->text, QStringLiteral("Impossible d’ouvrir ce fichier."));
        QCOMPARE(failure->reason, reason);
        QVERIFY(document.filePath().isEmpty());
        QVERIFY(document.text().isEmpty());
        if (kind == u"file") QCOMPARE(readFile(path), bytes);
    }

    void refusalTexts()
    {
        QCOMPARE(TextFileDocument::binaryReason(),
                 QStringLiteral("Ce fichier contient des données binaires : Ondrel n’ouvre que du "
                                "texte."));
        QCOMPARE(TextFileDocument::notUTF8Reason(),
                 QStringLiteral("Ce fichier n’est pas encodé en UTF-8 : Ondrel ne l’ouvre pas pour "
                                "ne pas l’abîmer."));
    }

    // Saving without an edit gives back the very bytes that were read; an
    // edited text keeps the byte-order mark and the line ending.
    void saveKeepsFormat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("edited"); // null: saved unedited
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("notice");     // said at this save
        QTest::addColumn<int>("laterNotice"); // said at the next two edited saves
        const QByteArray bom("\xEF\xBB\xBF");
        // clang-format off
        QTest::newRow("BOM CRLF unedited")   << bom + "a\r\nb\r\n"         << QString()                     << bom + "a\r\nb\r\n"         << false << 0;
        QTest::newRow("LF no final newline") << QByteArray("a\nb")          << QString()                     << QByteArray("a\nb")          << false << 0;
        QTest::newRow("mixed unedited")      << QByteArray("a\r\nb\nc\rd") << QString()                     << QByteArray("a\r\nb\nc\rd") << false << 1;
        QTest::newRow("lone CR unedited")    << QByteArray("a\rb\r")       << QString()                     << QByteArray("a\rb\r")       << false << 1;
        QTest::newRow("BOM CRLF edited")     << bom + "a\r\nb\r\n"         << QStringLiteral("a\nb\nc\n") << bom + "a\r\nb\r\nc\r\n"   << false << 0;
        QTest::newRow("LF edited")           << QByteArray("a\nb")          << QStringLiteral("a\nbc")      << QByteArray("a\nbc")         << false << 0;
        QTest::newRow("lone CR edited")      << QByteArray("a\rb\r")       << QStringLiteral("a\nb\nc")   << QByteArray("a\nb\nc")      << true  << 0;
        // clang-format on
    }
    void saveKeepsFormat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, edited);
        QFETCH(QByteArray, expected);
        QFETCH(bool, notice);
        QFETCH(int, laterNotice);
        const QString path = m_dir->filePath(QStringLiteral("f.txt"));
        QVERIFY(writeFile(path, bytes));
        TextFileDocument document;
        QVERIFY(!document.read(path));
        if (!edited.isNull()) document.textDidChange(edited);
        QCOMPARE(document.isModified(), !edited.isNull());
        QVERIFY(!document.save());
        QCOMPARE(readFile(path), expected);
        QVERIFY(!document.isModified());
        QCOMPARE(document.takeLineEndingNotice(), notice);
        // Said once, at the first save of an edited text that held CRs.
        int later = 0;
        for (int i = 0; i < 2; ++i) {
            document.textDidChange(QString(document.text()).replace(u'\r', u'\n') + u'x');
            QVERIFY(!document.save());
            later += document.takeLineEndingNotice();
        }
        QCOMPARE(later, laterNotice);
    }

    // The replaced file's permission bits stay, setgid included.
    void saveKeepsMode_data()
    {
        QTest::addColumn<unsigned>("mode");
        QTest::newRow("0600") << 0600u;
        QTest::newRow("0755") << 0755u;
        QTest::newRow("02750") << 02750u;
    }
    void saveKeepsMode()
    {
        QFETCH(unsigned, mode);
        const QString path = m_dir->filePath(QStringLiteral(".env"));
        QVERIFY(writeFile(path, "KEY=value\n"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
        if (modeOf(path) != mode) QSKIP("this file system does not keep the mode");
        TextFileDocument document;
        QVERIFY(!document.read(path));
        document.textDidChange(QStringLiteral("KEY=other\n"));
        QVERIFY(!document.save());
        QCOMPARE(readFile(path), QByteArray("KEY=other\n"));
        QCOMPARE(modeOf(path), mode);
    }

    // A link opens, names and saves its target; the link stays a link.
    void symlinkResolved()
    {
        const QString target = m_dir->filePath(QStringLiteral("real.json"));
        const QString link = m_dir->filePath(QStringLiteral("link.txt"));
        QVERIFY(writeFile(target, "{}\n"));
        QVERIFY(QFile::link(target, link));
        TextFileDocument document;
        QVERIFY(!document.read(link));
        QCOMPARE(document.filePath(), QFileInfo(target).canonicalFilePath());
        QCOMPARE(document.fileName(), QStringLiteral("real.json"));
        QCOMPARE(document.syntaxLanguage(), SyntaxLanguage(SyntaxLanguage::json));
        document.textDidChange(QStringLiteral("[]\n"));
        QVERIFY(!document.save());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(target), QByteArray("[]\n"));
    }

    // The same text does not mark; the first change marks once; a read, a
    // revert and a save clear the mark. With an editor as the text's source
    // the edited text is the editor's, and a revert hands out the file's.
    void modifiedAndRevert_data()
    {
        QTest::addColumn<bool>("source");
        QTest::newRow("reported texts") << false;
        QTest::newRow("editor as source") << true;
    }
    void modifiedAndRevert()
    {
        QFETCH(bool, source);
        const QString path = m_dir->filePath(QStringLiteral("a.txt"));
        QVERIFY(writeFile(path, "one\r\n"));
        TextFileDocument document;
        QString shown; // the editor's text
        if (source) document.setTextSource([&]() -> const QString & { return shown; });
        auto edit = [&](const QString &text) {
            shown = text;
            document.textDidChange(text);
        };
        QSignalSpy modified(&document, &TextFileDocument::modifiedChanged);
        QStringList replaced; // the text as each replacement hands it out
        connect(&document, &TextFileDocument::textChanged, this,
                [&] { replaced << (shown = document.text()); });
        QVERIFY(!document.read(path));
        QCOMPARE(replaced, QStringList{QStringLiteral("one\n")});
        edit(QStringLiteral("one\n"));
        QVERIFY(!document.isModified());
        edit(QStringLiteral("one\ntwo"));
        edit(QStringLiteral("one\ntwo!"));
        QVERIFY(document.isModified());
        QCOMPARE(modified.size(), 1);
        QCOMPARE(document.text(), QStringLiteral("one\ntwo!"));

        QVERIFY(!document.revert());
        QCOMPARE(replaced.size(), 2);
        QCOMPARE(replaced.last(), QStringLiteral("one\n"));
        QCOMPARE(document.text(), QStringLiteral("one\n"));
        QVERIFY(!document.isModified());
        QCOMPARE(modified.size(), 2);
        QCOMPARE(readFile(path), QByteArray("one\r\n"));

        edit(QStringLiteral("three"));
        QVERIFY(!document.save());
        QCOMPARE(readFile(path), QByteArray("three"));
        edit(QStringLiteral("three"));
        QVERIFY(!document.isModified());
        edit(QStringLiteral("four"));
        QVERIFY(document.isModified());
    }

    // Another program's change since the read or the last save is noticed:
    // new contents, the same size with another time, a replaced file.
    void externalChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("none") << "none";
        QTest::newRow("rewrite") << "rewrite";
        QTest::newRow("touch") << "touch";
        QTest::newRow("replaced") << "replaced";
        QTest::newRow("deleted") << "deleted";
    }
    void externalChange()
    {
        QFETCH(QString, change);
        const QString path = m_dir->filePath(QStringLiteral("watched.txt"));
        QVERIFY(writeFile(path, "abc\n"));
        TextFileDocument document;
        QVERIFY(!document.read(path));
        const QByteArray native = QFile::encodeName(path);
        if (change == u"rewrite") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
            file.write("more\n");
        } else if (change == u"touch") {
            struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
            QCOMPARE(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
        } else if (change == u"replaced") {
            const QString other = m_dir->filePath(QStringLiteral("other"));
            QVERIFY(writeFile(other, "abc\n"));
            QCOMPARE(::rename(QFile::encodeName(other).constData(), native.constData()), 0);
        } else if (change == u"deleted") {
            QVERIFY(QFile::remove(path));
        }
        // A file that is gone loses nothing by being written again.
        const bool expected = change != u"none" && change != u"deleted";
        QCOMPARE(document.changedOnDisk(), expected);
        document.textDidChange(QStringLiteral("mine\n"));
        QVERIFY(!document.save());
        QVERIFY(!document.changedOnDisk());
    }

    // A save that cannot complete leaves the file as it was, keeps the text
    // and the mark, and says why.
    void failedSaveLosesNothing()
    {
        const QString folder = m_dir->filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/a.txt");
        QVERIFY(writeFile(path, "old\n"));
        TextFileDocument document;
        QVERIFY(!document.read(path));
        document.textDidChange(QStringLiteral("new\n"));
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(writeFile(folder, "a file where the folder was\n"));

        const auto failure = document.save();
        QVERIFY(failure);
        QCOMPARE(failure->text, QStringLiteral("Impossible d’enregistrer ce fichier."));
        QVERIFY(!failure->reason.isEmpty());
        QCOMPARE(document.text(), QStringLiteral("new\n"));
        QVERIFY(document.isModified());
        QCOMPARE(readFile(folder), QByteArray("a file where the folder was\n"));
    }

    void writeCutShort()
    {
        const QString path = m_dir->filePath(QStringLiteral("big.txt"));
        const QByteArray old(100, 'o');
        QVERIFY(writeFile(path, old));
        const TestSupport::ChildRun run = TestSupport::runWithFileSizeLimit(1000, [&] {
            TextFileDocument document;
            if (document.read(path)) return QByteArray("read failed");
            document.textDidChange(QString(5000, u'n'));
            const auto failure = document.save();
            if (!failure) return QByteArray("saved");
            if (!document.isModified() || document.text().size() != 5000)
                return QByteArray("text lost");
            return failure->reason.toUtf8();
        });
        QVERIFY(run.exited);
        QVERIFY2(run.output != "saved" && run.output != "text lost" && !run.output.isEmpty(),
                 run.output.constData());
        QCOMPARE(readFile(path), old);
        // No temporary file is left beside it.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("big.txt")});
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestTextFileDocument)
#include "tst_textfiledocument.moc"
