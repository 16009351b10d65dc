#include "core/io/ContentHash.h"

#include <QRandomGenerator>
#include <QTest>

class TestContentHash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The bytes decide, not the pieces they came in: a save hashes what it
    // writes piece by piece, a later look hashes the file read in one go.
    void piecesDoNotMatter()
    {
        QRandomGenerator random(24);
        for (const qsizetype size : {0, 1, 65535, 65536, 65537, 1'000'003}) {
            QByteArray bytes(size, Qt::Uninitialized);
            for (char &c : bytes)
                c = char(random.bounded(256));
            const quint64 whole = ContentHash::of(bytes);
            for (int round = 0; round < 5; ++round) {
                ContentHash pieces;
                for (qsizetype at = 0; at < size;) {
                    const qsizetype n = qMin(size - at, qsizetype(random.bounded(1, 300'000)));
                    pieces.add(QByteArrayView(bytes).sliced(at, n));
                    at += n;
                }
                QCOMPARE(pieces.result(), whole);
            }
        }
    }

    // What another program may do to a file: one byte changed anywhere, a
    // byte added or taken away, zeros appended.
    void changesShow()
    {
        const QByteArray base(200'000, 'a');
        const quint64 hash = ContentHash::of(base);
        for (const qsizetype at : {0, 65535, 65536, 199'999}) {
            QByteArray changed = base;
            changed[at] = 'b';
            QVERIFY(ContentHash::of(changed) != hash);
        }
        QVERIFY(ContentHash::of(base + 'a') != hash);
        QVERIFY(ContentHash::of(base.chopped(1)) != hash);
        QVERIFY(ContentHash::of(base + QByteArray(65536, '\0')) != hash);
        QVERIFY(ContentHash::of(QByteArray()) != ContentHash::of(QByteArray(1, '\0')));
    }
};

QTEST_GUILESS_MAIN(TestContentHash)
#include "tst_contenthash.moc"
