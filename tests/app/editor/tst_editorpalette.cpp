/*
 * Checks how EditorPalette picks colours. It takes the given QPalette's own text and link colours
 * when the dark flag matches the palette, and fixed ones otherwise, while the accent always comes
 * from Highlight. withColors gives a theme text colour translucent shades of decreasing alpha and
 * leaves the hues alone. The appearance test combines a FakeColorSchemeSource preference with
 * EditorPalette::isDarkPalette to decide darkness.
 */
#include "app/editor/EditorPalette.h"
#include "fakes/FakeColorSchemeSource.h"

#include <QSignalSpy>
#include <QTest>

using Role = EditorPalette::Role;
using Scheme = ColorSchemeSource::Scheme;
// Lets Scheme be a QTest column type and be read with QFETCH.
Q_DECLARE_METATYPE(Scheme)

namespace {

// Link and Highlight get distinctive values so a test can tell the palette's own colours from
// fixed ones.
QPalette paletteWith(const QColor &window, const QColor &text)
{
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Link, QColor(1, 2, 3));
    p.setColor(QPalette::Highlight, QColor(4, 5, 6));
    return p;
}

} // namespace

class TestEditorPalette : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The palette's own colours serve when it matches the appearance; a light
    // palette on a dark desktop gives the fixed light-on-dark label instead.
    void standardColors_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<QColor>("label");
        QTest::addColumn<QColor>("link");
        const QPalette light = paletteWith(Qt::white, QColor(10, 10, 10));
        const QPalette dark = paletteWith(QColor(30, 30, 30), QColor(240, 240, 240));
        // clang-format off
        QTest::newRow("light on light") << false << light << QColor(10, 10, 10)        << QColor(1, 2, 3);
        QTest::newRow("dark on dark")   << true  << dark  << QColor(240, 240, 240)     << QColor(1, 2, 3);
        // When the appearance and the palette disagree, the label is white or black at alpha 217
        // and the link is a fixed blue. The accent still comes from Highlight.
        QTest::newRow("dark on light")  << true  << light << QColor(255, 255, 255, 217) << QColor(10, 132, 255);
        QTest::newRow("light on dark")  << false << dark  << QColor(0, 0, 0, 217)      << QColor(0, 122, 255);
        // clang-format on
    }
    void standardColors()
    {
        QFETCH(bool, dark);
        QFETCH(QPalette, palette);
        QFETCH(QColor, label);
        QFETCH(QColor, link);
        const EditorPalette p(dark, palette);
        QCOMPARE(p.text(), label);
        QCOMPARE(p.color(Role::link), link);
        QCOMPARE(p.accent(), QColor(4, 5, 6));
        // The indigo hue depends only on the dark flag, not on the palette.
        QCOMPARE(p.color(Role::indigo), dark ? QColor(94, 92, 230) : QColor(88, 86, 214));
        QCOMPARE(p.color(Role::clear).alpha(), 0);
    }

    // A theme's text colour carries its shades along; the hues stay.
    void themeColors()
    {
        // The standard palette is light on light, so its own text colour would serve; withColors
        // then replaces text and accent.
        const EditorPalette standard(false, paletteWith(Qt::white, Qt::black));
        const EditorPalette themed = standard.withColors(QColor(200, 10, 10), QColor(0, 200, 0));
        QCOMPARE(themed.text(), QColor(200, 10, 10));
        QCOMPARE(themed.accent(), QColor(0, 200, 0));
        for (Role shade : {Role::secondary, Role::tertiary, Role::quaternary, Role::mask}) {
            const QColor c = themed.color(shade);
            // Only the RGB part is compared: each shade keeps the theme's hue and differs only in
            // alpha.
            QCOMPARE(c.rgb(), QColor(200, 10, 10).rgb());
            QVERIFY(c.alpha() < 255 && c.alpha() > 0);
        }
        QVERIFY(themed.color(Role::secondary).alpha() > themed.color(Role::tertiary).alpha());
        QVERIFY(themed.color(Role::tertiary).alpha() > themed.color(Role::quaternary).alpha());
        QCOMPARE(themed.color(Role::green), standard.color(Role::green));
        // The themed palette must compare unequal to the one it was derived from.
        QVERIFY(themed != standard);
    }

    // The desktop's preference decides; without one, the palette's lightness.
    void appearance_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<bool>("paletteDark");
        QTest::addColumn<bool>("dark");
        // clang-format off
        QTest::newRow("dark preference")        << Scheme::dark         << false << true;
        QTest::newRow("light preference")       << Scheme::light        << true  << false;
        QTest::newRow("none, light palette")    << Scheme::noPreference << false << false;
        QTest::newRow("none, dark palette")     << Scheme::noPreference << true  << true;
        // clang-format on
    }
    void appearance()
    {
        QFETCH(Scheme, scheme);
        QFETCH(bool, paletteDark);
        QFETCH(bool, dark);
        FakeColorSchemeSource source;
        // schemeChanged is expected once for a dark or light scheme and never for noPreference.
        QSignalSpy changed(&source, &ColorSchemeSource::schemeChanged);
        source.setScheme(scheme);
        QCOMPARE(changed.count(), scheme == Scheme::noPreference ? 0 : 1);
        // A window colour of (20, 20, 20) with white text must count as dark. White with black
        // text must count as light.
        const QPalette palette = paletteDark ? paletteWith(QColor(20, 20, 20), Qt::white)
                                             : paletteWith(Qt::white, Qt::black);
        QCOMPARE(EditorPalette::isDarkPalette(palette), paletteDark);
        // prefersDark receives the palette's darkness and uses it only when the source has no
        // preference.
        QCOMPARE(source.prefersDark(EditorPalette::isDarkPalette(palette)), dark);
    }
};

QTEST_MAIN(TestEditorPalette)
#include "tst_editorpalette.moc"
