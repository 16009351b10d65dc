/*
 * Tests the editor colour palette. It checks how label, link and background colours are picked
 * from a Qt palette and the dark flag, the WCAG contrast and readable-colour helpers, the shades
 * derived from a theme, the red kept on error labels, and how the colour-scheme preference and
 * SystemAppearance decide dark mode. Palettes are built with paletteWith and the checks compare
 * exact colours, so changing any derivation rule in EditorPalette shows up here as a changed
 * expected value.
 */
#include "app/services/SystemAppearance.h"
#include "app/shared/EditorPalette.h"
#include "core/desktop/Theme.h"
#include "fakes/FakeColorSchemeSource.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using Role = EditorPalette::Role;
using Scheme = ColorSchemeSource::Scheme;
// Registered so Scheme can be a QTest data column.
Q_DECLARE_METATYPE(Scheme)

namespace {

// Window and Base get the same colour, so it does not matter which of the two a rule reads. Other
// roles keep QPalette's defaults.
QPalette paletteWith(const QColor &window, const QColor &text, const QColor &link,
                     const QColor &accent)
{
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Base, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Link, link);
    p.setColor(QPalette::Highlight, accent);
    return p;
}

// Counts the palette changes a widget is told of.
class PaletteChanges final : public QObject {
public:
    // Starts filtering as soon as it is built; each loop iteration makes a new counter that starts
    // at zero.
    explicit PaletteChanges(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange) ++count;
        // Returning false lets the event reach the widget, so counting does not change what
        // happens.
        return false;
    }
};

} // namespace

class TestEditorPalette : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The palette's own text colour serves when it matches the appearance; a
    // light palette on a dark desktop gives the fixed light-on-dark label
    // instead, laid on a dark background. Links always take the appearance's
    // blue, made readable (Qt's default palette has pure #0000FF).
    void standardColors_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<QColor>("label");
        QTest::addColumn<QColor>("link");
        QTest::addColumn<QColor>("background");
        const QPalette light =
            paletteWith(Qt::white, QColor(10, 10, 10), QColor(0, 0, 200), QColor(0, 90, 0));
        const QPalette dark = paletteWith(QColor(30, 30, 30), QColor(240, 240, 240),
                                          QColor(120, 170, 255), QColor(120, 220, 120));
        // clang-format off
        QTest::newRow("light on light") << false << light << QColor(10, 10, 10)    << QColor(0, 113, 237)   << QColor(Qt::white);
        // When the palette matches the appearance, its own text and window colours are used; only
        // the link is replaced.
        QTest::newRow("dark on dark")   << true  << dark  << QColor(240, 240, 240) << QColor(10, 132, 255)  << QColor(30, 30, 30);
        // A light palette on a dark desktop gives the fixed light label on a dark background,
        // ignoring the palette's text.
        QTest::newRow("dark on light")  << true  << light << QColor(221, 221, 221) << QColor(10, 132, 255)  << QColor(30, 30, 30);
        // The reverse case gives a dark grey label on white.
        QTest::newRow("light on dark")  << false << dark  << QColor(38, 38, 38)    << QColor(0, 113, 237)   << QColor(Qt::white);
        // clang-format on
    }
    void standardColors()
    {
        QFETCH(bool, dark);
        QFETCH(QPalette, palette);
        QFETCH(QColor, label);
        QFETCH(QColor, link);
        QFETCH(QColor, background);
        const EditorPalette p(dark, palette);
        QCOMPARE(p.text(), label);
        QCOMPARE(p.color(Role::link), link);
        QCOMPARE(p.background(), background);
        // The clear role must be fully transparent.
        QCOMPARE(p.color(Role::clear).alpha(), 0);
    }

    // WCAG 2 contrast ratios, and the least move that reaches one.
    void contrastAndReadable_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("contrast");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QColor>("readable");
        // clang-format off
        QTest::newRow("black on white")     << QColor(Qt::black)    << QColor(Qt::white)    << 21.0 << 4.5 << QColor(Qt::black);
        // White on white has ratio 1.0; the expected result is the grey at which contrast first
        // reaches 3.0.
        QTest::newRow("white on white")     << QColor(Qt::white)    << QColor(Qt::white)    << 1.0  << 3.0 << QColor(148, 148, 148);
        // Pure blue on a near-black background reaches only 2.20, so it is lightened toward
        // (105,105,255) to pass 4.5.
        QTest::newRow("pure blue on night") << QColor(0, 0, 255)    << QColor(0x0E, 0x11, 0x16) << 2.20 << 4.5 << QColor(105, 105, 255);
        // Alpha counts: half-transparent black on white gives 4.00, not 21, and the readable
        // result is an opaque grey.
        QTest::newRow("half black")         << QColor(0, 0, 0, 128) << QColor(Qt::white)    << 4.00 << 4.5 << QColor(118, 118, 118);
        // clang-format on
    }
    void contrastAndReadable()
    {
        QFETCH(QColor, color);
        QFETCH(QColor, background);
        QFETCH(double, contrast);
        QFETCH(double, ratio);
        QFETCH(QColor, readable);
        QVERIFY2(qAbs(EditorPalette::contrast(color, background) - contrast) < 0.01,
                 qPrintable(QString::number(EditorPalette::contrast(color, background))));
        const QColor made = EditorPalette::readable(color, background, ratio);
        QCOMPARE(made, readable);
        // Whatever colour is returned must meet the requested ratio.
        QVERIFY(EditorPalette::contrast(made, background) >= ratio);
    }

    // A theme's text colour carries its shades along, each as readable on
    // the background as its role asks and fainter than the one before.
    void themeColors()
    {
        const QPalette panel =
            paletteWith(Qt::white, Qt::black, QColor(0, 0, 200), QColor(0, 90, 0));
        const EditorPalette standard(false, panel);
        const Theme theme(QStringLiteral("t"), QStringLiteral("T"), Theme::Appearance::light,
                          QStringLiteral("#FBF8F1"), QStringLiteral("#C80A0A"),
                          QStringLiteral("#007800"));
        // forTheme parses the theme's hex strings: #C80A0A gives text (200,10,10) and #007800
        // gives accent (0,120,0).
        const EditorPalette themed = EditorPalette::forTheme(theme, panel);
        QCOMPARE(themed.text(), QColor(200, 10, 10));
        QCOMPARE(themed.accent(), QColor(0, 120, 0));
        QCOMPARE(themed.background(), QColor(0xFB, 0xF8, 0xF1));
        const QColor bg = themed.background();
        // Every listed role must reach its own minimum contrast on the theme background.
        for (Role role : {Role::label, Role::secondary, Role::tertiary, Role::mask, Role::link,
                          Role::accent, Role::green, Role::orange, Role::red})
            QVERIFY(EditorPalette::contrast(themed.color(role), bg) >=
                    EditorPalette::minimumContrast(role));
        const double label = EditorPalette::contrast(themed.color(Role::label), bg);
        const double secondary = EditorPalette::contrast(themed.color(Role::secondary), bg);
        const double tertiary = EditorPalette::contrast(themed.color(Role::tertiary), bg);
        // The text shades must lose contrast step by step from label to secondary to tertiary.
        QVERIFY(label > secondary);
        QVERIFY(secondary > tertiary);
        // Quaternary keeps the text's RGB and differs only by a low alpha.
        QCOMPARE(themed.color(Role::quaternary).rgb(), QColor(200, 10, 10).rgb());
        QVERIFY(themed.color(Role::quaternary).alpha() < 64);
        // The same panel gives a different palette once a theme is applied.
        QVERIFY(themed != standard);
    }

    // An error line takes a red as readable as text on its window, and
    // takes it again when its window turns dark or light; setting it
    // announces one more change, not an endless run of them.
    void errorColorFollowsPalette()
    {
        QWidget window;
        auto *line = new QLabel(&window);
        // Must be set up before the palette changes so the label can react to them.
        EditorPalette::followErrorColor(line);
        // A dark window and then a light one, so the red is checked in both directions.
        for (const QColor &background : {QColor(0x2a, 0x2e, 0x32), QColor(0xef, 0xef, 0xef)}) {
            PaletteChanges changes(line);
            QPalette p = window.palette();
            p.setColor(QPalette::Window, background);
            // The window's palette passes down to the child label, which is then expected to carry
            // errorText for the new background.
            window.setPalette(p);
            const QColor red = line->palette().color(QPalette::WindowText);
            QCOMPARE(red, EditorPalette::errorText(background));
            QVERIFY2(EditorPalette::contrast(red, background) >= 4.5, qPrintable(red.name()));
            // Beyond being readable, the colour must still be clearly red.
            QVERIFY(red.red() > red.green() + 60);
            // The inherited change plus the one made by setting the red give at most two; more
            // would mean the update keeps setting itself off.
            QVERIFY2(changes.count <= 2, qPrintable(QString::number(changes.count)));
        }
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
        QSignalSpy changed(&source, &ColorSchemeSource::schemeChanged);
        source.setScheme(scheme);
        // Setting noPreference emits nothing here, and any other scheme emits exactly once.
        QCOMPARE(changed.count(), scheme == Scheme::noPreference ? 0 : 1);
        const QPalette palette =
            paletteDark ? paletteWith(QColor(20, 20, 20), Qt::white, Qt::cyan, Qt::cyan)
                        : paletteWith(Qt::white, Qt::black, Qt::blue, Qt::blue);
        QCOMPARE(SystemAppearance::isDarkPalette(palette), paletteDark);
        // An explicit preference wins; with none, the palette's own darkness is used as the
        // fallback.
        QCOMPARE(source.prefersDark(SystemAppearance::isDarkPalette(palette)), dark);
    }
};

// Builds the QApplication that the QLabel and palettes need and runs the private slots.
QTEST_MAIN(TestEditorPalette)
#include "tst_editorpalette.moc"
