#include "app/files/TextFileDocument.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using TestSupport::fileMode;
using TestSupport::readFile;
using TestSupport::writeFile;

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
        QTest::newRow("Latin-1")  << "file"    << QByteArray("caf\xe9\n") << TextFileDocument::notUtf8Reason();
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
        QCOMPARE(TextFileDocument::notUtf8Reason(),
                 QStringLiteral("Ce fichier n’est pas encodé en UTF-8 : Ondrel ne l’ouvre pas pour "
                                "ne pas l’abîmer."));
    }

    // Saving without an edit gives back the very bytes that were read. The
    // text is the file's characters, each line end as it is: an edited text
    // is written as it is, after the byte-order mark, the lines its edit did
    // not touch with their endings, in a file whose endings are mixed too.
    // A line break typed takes the ending most lines have (CR LF in a tie
    // with LF).
    void saveKeepsFormat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("edited"); // null: saved unedited
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<TextFileFormat::LineEnding>("newLines");
        const QByteArray bom("\xEF\xBB\xBF");
        using LB = TextFileFormat::LineEnding;
        // clang-format off
        QTest::newRow("BOM CRLF unedited")   << bom + "a\r\nb\r\n"          << QString()                          << bom + "a\r\nb\r\n"          << LB::crlf;
        QTest::newRow("LF no final newline") << QByteArray("a\nb")           << QString()                          << QByteArray("a\nb")           << LB::lf;
        QTest::newRow("mixed unedited")      << QByteArray("a\r\nb\nc\rd")  << QString()                          << QByteArray("a\r\nb\nc\rd")  << LB::crlf;
        QTest::newRow("lone CR unedited")    << QByteArray("a\rb\r")        << QString()                          << QByteArray("a\rb\r")        << LB::cr;
        QTest::newRow("BOM CRLF edited")     << bom + "a\r\nb\r\n"          << QStringLiteral("a\r\nb\r\nc\r\n")  << bom + "a\r\nb\r\nc\r\n"    << LB::crlf;
        QTest::newRow("LF edited")           << QByteArray("a\nb")           << QStringLiteral("a\nbc")           << QByteArray("a\nbc")          << LB::lf;
        QTest::newRow("lone CR edited")      << QByteArray("a\rb\r")        << QStringLiteral("a\rb\rc")        << QByteArray("a\rb\rc")       << LB::cr;
        QTest::newRow("mostly CR LF")        << QByteArray("a\r\nb\r\nc\n") << QStringLiteral("a\r\nb\r\nc\nd") << QByteArray("a\r\nb\r\nc\nd") << LB::crlf;
        QTest::newRow("CR LF ties LF")       << bom + "a\r\nb\n"           << QStringLiteral("a\r\nb\nx")       << bom + "a\r\nb\nx"          << LB::crlf;
        QTest::newRow("mostly LF")           << QByteArray("a\nb\nc\r\n")   << QStringLiteral("a\nb\nc\r\nx")   << QByteArray("a\nb\nc\r\nx")  << LB::lf;
        QTest::newRow("mostly CR")           << QByteArray("a\rb\rc\r\nd")  << QStringLiteral("a\rb\rc\r\nd!")  << QByteArray("a\rb\rc\r\nd!") << LB::cr;
        // clang-format on
    }
    void saveKeepsFormat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, edited);
        QFETCH(QByteArray, expected);
        QFETCH(TextFileFormat::LineEnding, newLines);
        const QString path = m_dir->filePath(QStringLiteral("f.txt"));
        QVERIFY(writeFile(path, bytes));
        TextFileDocument document;
        QVERIFY(!document.read(path));
        QCOMPARE(document.text(), QString::fromUtf8(bytes).remove(QChar(0xFEFF)));
        QCOMPARE(document.newLineEnding(), newLines);
        if (!edited.isNull()) document.textDidChange(edited);
        QCOMPARE(document.isModified(), !edited.isNull());
        QVERIFY(!document.save());
        QCOMPARE(readFile(path), expected);
        QVERIFY(!document.isModified());
        if (edited.isNull()) return;
        document.textDidChange(document.text() + u'!');
        QVERIFY(!document.save());
        QCOMPARE(readFile(path), expected + '!');
    }

    // U+2029, U+FDD0 and U+FDD1 are characters of the file like any other:
    // the text holds them, and an edited save writes them back, whatever
    // else the file holds.
    void separatorsKept_data()
    {
        QTest::addColumn<QString>("text");
        QString crowded = QStringLiteral("a\u2029b");
        for (char16_t c = u'\uFDD2'; c <= u'\uFDEF'; ++c)
            crowded += QChar(c);
        QTest::newRow("separators") << QStringLiteral("a\u2029b\uFDD0c\uFDD1d\r\n");
        QTest::newRow("with other noncharacters") << crowded;
    }
    void separatorsKept()
    {
        QFETCH(QString, text);
        const QByteArray bytes = text.toUtf8();
        const QString path = m_dir->filePath(QStringLiteral("s.txt"));
        QVERIFY(writeFile(path, bytes));
        TextFileDocument document;
        QVERIFY(!document.read(path));
        QCOMPARE(document.text(), text);
        document.textDidChange(text + u'e');
        QVERIFY(!document.save());
        QCOMPARE(readFile(path), bytes + 'e');
        QCOMPARE(document.text(), text + u'e');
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
        if (fileMode(path) != mode) QSKIP("this file system does not keep the mode");
        TextFileDocument document;
        QVERIFY(!document.read(path));
        document.textDidChange(QStringLiteral("KEY=other\n"));
        QVERIFY(!document.save());
        QCOMPARE(readFile(path), QByteArray("KEY=other\n"));
        QCOMPARE(fileMode(path), mode);
    }

    // Saved by root, a file of another user stays theirs, with its group
    // and mode (the owner is given before the mode, which keeps setgid).
    void saveKeepsOwner_data()
    {
        QTest::addColumn<unsigned>("mode");
        QTest::newRow("0640") << 0640u;
        QTest::newRow("02750") << 02750u;
    }
    void saveKeepsOwner()
    {
        QFETCH(unsigned, mode);
        if (::geteuid() != 0) QSKIP("giving a file to another user needs root");
        const QString path = m_dir->filePath(QStringLiteral("theirs.conf"));
        QVERIFY(writeFile(path, "a=1\n"));
        const QByteArray native = QFile::encodeName(path);
        QCOMPARE(::chown(native.constData(), 4242, 4343), 0);
        QCOMPARE(::chmod(native.constData(), mode), 0);
        TextFileDocument document;
        QVERIFY(!document.read(path));
        document.textDidChange(QStringLiteral("a=2\n"));
        QVERIFY(!document.save());
        QCOMPARE(readFile(path), QByteArray("a=2\n"));
        struct stat st;
        QCOMPARE(::stat(native.constData(), &st), 0);
        QCOMPARE(st.st_uid, uid_t(4242));
        QCOMPARE(st.st_gid, gid_t(4343));
        QCOMPARE(unsigned(st.st_mode & 07777), mode);
    }

    // A file with a second name is written in place: both names show the
    // new text, and nothing is left beside them.
    void saveKeepsHardLinks()
    {
        const QString path = m_dir->filePath(QStringLiteral("a.txt"));
        const QString other = m_dir->filePath(QStringLiteral("b.txt"));
        QVERIFY(writeFile(path, "old\n"));
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()),
                 0);
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        TextFileDocument document;
        QVERIFY(!document.read(path));
        for (const QString &text : {QStringLiteral("new, longer\n"), QStringLiteral("n\n")}) {
            document.textDidChange(text);
            QVERIFY(!document.save());
            QCOMPARE(readFile(path), text.toUtf8());
            QCOMPARE(readFile(other), text.toUtf8());
        }
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(other).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_nlink, nlink_t(2));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        QVERIFY(!document.changedOnDisk());
    }

    // Saved by a user who may write the file but not replace it (its
    // folder is closed to them, or its owner or group cannot be given back
    // to a new file), the file is written in place: the same file, with its
    // owner, group and mode, and nothing left beside it or among the user's
    // caches. Where even that is not allowed, the save says why and changes
    // nothing. A file the user may replace still is.
    void saveWithoutReplacing_data()
    {
        QTest::addColumn<bool>("folderOpen"); // the saver may make files in the folder
        QTest::addColumn<QString>(
            "owner"); // "saver", "theirs, our group", "ours, their group", "theirs"
        QTest::addColumn<unsigned>("mode");
        QTest::addColumn<QString>("reason"); // empty: saved
        QTest::addColumn<bool>("replaced");  // saved as a new file in its place
        const QString both =
            QStringLiteral("Vous n’avez le droit d’écrire ni dans ce fichier ni dans son dossier.");
        // clang-format off
        QTest::newRow("own, closed folder")           << false << "saver"             << 0644u << "" << false;
        QTest::newRow("theirs, group-writable")       << true  << "theirs, our group" << 0664u << "" << false;
        QTest::newRow("theirs, closed folder")        << false << "theirs, our group" << 0660u << "" << false;
        QTest::newRow("own, their group")             << true  << "ours, their group" << 0640u << "" << false;
        QTest::newRow("own, setgid, closed folder")   << false << "saver"             << 02750u << "" << false;
        QTest::newRow("own, read-only, closed folder")<< false << "saver"             << 0444u << both << false;
        QTest::newRow("theirs, read-only")            << true  << "theirs"            << 0644u << "accès refusé" << false;
        QTest::newRow("own, open folder")             << true  << "saver"             << 0600u << "" << true;
        // clang-format on
    }
    void saveWithoutReplacing()
    {
        QFETCH(bool, folderOpen);
        QFETCH(QString, owner);
        QFETCH(unsigned, mode);
        QFETCH(QString, reason);
        QFETCH(bool, replaced);
        if (::geteuid() != 0) QSKIP("saving as another user needs root");
        const TestSupport::Identity saver{4242, 4343};
        const unsigned otherUser = 4244, otherGroup = 4245;
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
        const QString folder = m_dir->filePath(QStringLiteral("folder"));
        const QString cache = m_dir->filePath(QStringLiteral("cache"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(cache));
        QCOMPARE(::chown(QFile::encodeName(cache).constData(), saver.uid, saver.gid), 0);
        if (folderOpen)
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), saver.uid, saver.gid), 0);
        const QString path = folder + QStringLiteral("/f.conf");
        const QByteArray native = QFile::encodeName(path);
        QVERIFY(writeFile(path, "a=1\n"));
        const unsigned uid = owner.startsWith(u"theirs") ? otherUser : saver.uid;
        const unsigned gid =
            owner == u"saver" || owner.endsWith(u"our group") ? saver.gid : otherGroup;
        QCOMPARE(::chown(native.constData(), uid, gid), 0);
        QCOMPARE(::chmod(native.constData(), mode), 0);
        struct stat before;
        QCOMPARE(::stat(native.constData(), &before), 0);

        const TestSupport::ChildRun run = TestSupport::runAs(saver, [&] {
            qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
            TextFileDocument document;
            if (const auto failure = document.read(path))
                return "read: " + failure->reason.toUtf8();
            document.textDidChange(QStringLiteral("a=2\n"));
            if (const auto failure = document.save()) return "refused: " + failure->reason.toUtf8();
            return QByteArray("saved");
        });
        QVERIFY2(run.exited && run.exitCode == 0, run.output.constData());
        if (reason.isEmpty()) {
            QCOMPARE(run.output, QByteArray("saved"));
            QCOMPARE(readFile(path), QByteArray("a=2\n"));
        } else {
            QCOMPARE(QString::fromUtf8(run.output), QStringLiteral("refused: ") + reason);
            QCOMPARE(readFile(path), QByteArray("a=1\n"));
        }
        struct stat after;
        QCOMPARE(::stat(native.constData(), &after), 0);
        QCOMPARE(after.st_uid, uid_t(uid));
        QCOMPARE(after.st_gid, gid_t(gid));
        QCOMPARE(unsigned(after.st_mode & 07777), mode);
        QCOMPARE(after.st_ino != before.st_ino, replaced);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("f.conf")});
        QDirIterator copies(cache, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QVERIFY2(!copies.hasNext(), qPrintable(copies.hasNext() ? copies.next() : QString()));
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
        QString shown; // the editor's file text
        if (source) document.setTextSource([&] { return shown; });
        auto edit = [&](const QString &text) {
            shown = text;
            document.textDidChange(text);
        };
        QSignalSpy modified(&document, &TextFileDocument::modifiedChanged);
        QStringList replaced; // the text as each replacement hands it out
        connect(&document, &TextFileDocument::textChanged, this,
                [&] { replaced << (shown = document.text()); });
        QVERIFY(!document.read(path));
        QCOMPARE(replaced, QStringList{QStringLiteral("one\r\n")});
        edit(QStringLiteral("one\r\n"));
        QVERIFY(!document.isModified());
        edit(QStringLiteral("one\r\ntwo"));
        edit(QStringLiteral("one\r\ntwo!"));
        QVERIFY(document.isModified());
        QCOMPARE(modified.size(), 1);
        QCOMPARE(document.text(), QStringLiteral("one\r\ntwo!"));

        QVERIFY(!document.revert());
        QCOMPARE(replaced.size(), 2);
        QCOMPARE(replaced.last(), QStringLiteral("one\r\n"));
        QCOMPARE(document.text(), QStringLiteral("one\r\n"));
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
        // A file that is gone is told apart: the window asks before making it again.
        const bool expected = change != u"none" && change != u"deleted";
        QCOMPARE(document.changedOnDisk(), expected);
        QCOMPARE(document.deletedOnDisk(), change == u"deleted");
        document.textDidChange(QStringLiteral("mine\n"));
        QVERIFY(!document.save());
        QVERIFY(!document.changedOnDisk());
        QVERIFY(!document.deletedOnDisk());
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

    // A write that the file-size limit cuts short leaves the old bytes
    // whole, replaced or written in place, and nothing beside them.
    void writeCutShort_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("closedFolder"); // saved by a user who may not write the folder
        QTest::newRow("one name") << false << false;
        QTest::newRow("two names") << true << false;
        QTest::newRow("closed folder") << false << true;
    }
    void writeCutShort()
    {
        QFETCH(bool, linked);
        QFETCH(bool, closedFolder);
        if (closedFolder && ::geteuid() != 0) QSKIP("saving as another user needs root");
        const QString path = m_dir->filePath(QStringLiteral("big.txt"));
        const QString other = m_dir->filePath(QStringLiteral("other.txt"));
        const QString cache = m_dir->filePath(QStringLiteral("cache"));
        const QByteArray old(100, 'o');
        QVERIFY(writeFile(path, old));
        if (linked)
            QCOMPARE(
                ::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()),
                0);
        const TestSupport::Identity saver{4242, 4343};
        if (closedFolder) {
            QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
            QCOMPARE(::chown(QFile::encodeName(path).constData(), saver.uid, saver.gid), 0);
            QVERIFY(QDir().mkpath(cache));
            QCOMPARE(::chown(QFile::encodeName(cache).constData(), saver.uid, saver.gid), 0);
        }
        const auto save = [&] {
            if (closedFolder) qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
            TextFileDocument document;
            if (document.read(path)) return QByteArray("read failed");
            document.textDidChange(QString(5000, u'n'));
            const auto failure = document.save();
            if (!failure) return QByteArray("saved");
            if (!document.isModified() || document.text().size() != 5000)
                return QByteArray("text lost");
            return failure->reason.toUtf8();
        };
        const TestSupport::ChildRun run = closedFolder ? TestSupport::runAs(saver, save, 1000)
                                                       : TestSupport::runWithFileSizeLimit(1000, save);
        QVERIFY(run.exited);
        QVERIFY2(run.output != "saved" && run.output != "text lost" && !run.output.isEmpty(),
                 run.output.constData());
        QCOMPARE(readFile(path), old);
        if (linked) QCOMPARE(readFile(other), old);
        // No temporary file is left beside it.
        QStringList names{QStringLiteral("big.txt")};
        if (linked) names << QStringLiteral("other.txt");
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), names);
        // Nor among the user's caches, where a copy goes when it cannot go
        // beside the file.
        QDirIterator copies(cache, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QVERIFY2(!copies.hasNext(), qPrintable(copies.hasNext() ? copies.next() : QString()));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestTextFileDocument)
#include "tst_textfiledocument.moc"
