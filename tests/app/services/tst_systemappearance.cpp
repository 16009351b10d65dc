#include "app/services/SystemAppearance.h"

#include "app/shared/EditorPalette.h"
#include "fakes/FakeColorSchemeSource.h"
#include "support/DesktopStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using Scheme = ColorSchemeSource::Scheme;

Q_DECLARE_METATYPE(ColorSchemeSource::Scheme)

namespace {

const QColor platformLight(0xef, 0xf0, 0xf1);
const QColor platformDark(0x20, 0x22, 0x26);

QColor windowColor()
{
    return QApplication::palette().color(QPalette::Window);
}

// How far the text of a control stands out from the control, as drawn:
// the contrast of its most contrasting pixel against its mean colour.
double textContrast(QWidget *control)
{
    const QImage image = control->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            r += c.redF();
            g += c.greenF();
            b += c.blueF();
        }
    const double n = std::max(1, image.width() * image.height());
    const QColor mean = QColor::fromRgbF(float(r / n), float(g / n), float(b / n));
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best =
                std::max(best, EditorPalette::contrast(QColor::fromRgb(image.pixel(x, y)), mean));
    return best;
}

} // namespace

class TestSystemAppearance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test starts on a light desktop whose palette the application
    // follows.
    void init()
    {
        QApplication::setStyle(new DesktopStyle(platformLight));
        DesktopStyle::followPlatform();
        QCOMPARE(windowColor(), platformLight);
    }

    // With the desktop's preference against the platform's palette, the
    // fixed palette of the preferred appearance is in force: its disabled
    // controls ("Actualiser", "Rechercher maintenant", a switched-off
    // choice) are drawn fainter than the enabled ones.
    void disabledControlsLookDisabled_data()
    {
        QTest::addColumn<Scheme>("preference");
        QTest::newRow("dark desktop") << Scheme::dark;
        QTest::newRow("light desktop") << Scheme::light;
    }
    void disabledControlsLookDisabled()
    {
        QFETCH(Scheme, preference);
        if (preference == Scheme::light) DesktopStyle::setDesktop(platformDark);
        FakeColorSchemeSource source;
        source.setScheme(preference);
        SystemAppearance appearance(&source);
        QCOMPARE(appearance.isDark(), preference == Scheme::dark);
        QCOMPARE(windowColor(), SystemAppearance::palette(appearance.isDark())
                                    .color(QPalette::Active, QPalette::Window));

        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *enabled = new QPushButton(u"Recharger"_s, &window);
        auto *disabled = new QPushButton(u"Actualiser"_s, &window);
        auto *enabledBox = new QCheckBox(u"Historique des dernières copies"_s, &window);
        auto *disabledBox = new QCheckBox(u"Historique des dernières copies"_s, &window);
        for (QWidget *w : {static_cast<QWidget *>(enabled), static_cast<QWidget *>(disabled),
                           static_cast<QWidget *>(enabledBox), static_cast<QWidget *>(disabledBox)})
            column->addWidget(w);
        disabled->setEnabled(false);
        disabledBox->setEnabled(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const double on = textContrast(enabled), off = textContrast(disabled);
        QVERIFY2(off < on * 0.6, qPrintable(u"%1 : %2"_s.arg(off).arg(on)));
        const double boxOn = textContrast(enabledBox), boxOff = textContrast(disabledBox);
        QVERIFY2(boxOff < boxOn * 0.6, qPrintable(u"%1 : %2"_s.arg(boxOff).arg(boxOn)));
        // Still there to be read.
        QVERIFY2(off >= 1.8, qPrintable(QString::number(off)));
    }

    // The platform's palette is followed while the program runs: a desktop
    // that changes its theme changes the appearance, and the fixed palette
    // comes or goes as the preference and the platform agree or not.
    void followsThePlatform_data()
    {
        QTest::addColumn<Scheme>("preference");
        QTest::addColumn<bool>("darkAfter");
        QTest::addColumn<QColor>("windowAfter");
        const QColor fixedLight = SystemAppearance::palette(false).color(QPalette::Window);
        // clang-format off
        QTest::newRow("no preference: the platform decides") << Scheme::noPreference << true  << platformDark;
        QTest::newRow("light preference stays light")        << Scheme::light        << false << fixedLight;
        QTest::newRow("dark preference, platform agrees")    << Scheme::dark         << true  << platformDark;
        // clang-format on
    }
    void followsThePlatform()
    {
        QFETCH(Scheme, preference);
        QFETCH(bool, darkAfter);
        QFETCH(QColor, windowAfter);
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        FakeColorSchemeSource source;
        source.setScheme(preference);
        SystemAppearance appearance(&source);
        QSignalSpy dark(&appearance, &SystemAppearance::darkChanged);
        const bool darkBefore = appearance.isDark();

        DesktopStyle::setDesktop(platformDark);
        QTRY_COMPARE(windowColor(), windowAfter);
        QCOMPARE(appearance.isDark(), darkAfter);
        QTRY_COMPARE(window.palette().color(QPalette::Window), windowAfter);
        QCOMPARE(dark.count(), darkBefore == darkAfter ? 0 : 1);

        // And back: a light desktop again.
        DesktopStyle::setDesktop(platformLight);
        const QColor light = preference == Scheme::dark
                                 ? SystemAppearance::palette(true).color(QPalette::Window)
                                 : platformLight;
        QTRY_COMPARE(windowColor(), light);
        QCOMPARE(appearance.isDark(), preference == Scheme::dark);
    }

    // Gone, it leaves the application with the platform's palette as it is
    // now.
    void leavesThePlatformPalette()
    {
        {
            FakeColorSchemeSource source;
            source.setScheme(Scheme::dark);
            SystemAppearance appearance(&source);
            QVERIFY(appearance.isDark());
            DesktopStyle::setDesktop(QColor(0xf8, 0xf8, 0xf8));
        }
        QCOMPARE(windowColor(), QColor(0xf8, 0xf8, 0xf8));
    }
};

QTEST_MAIN(TestSystemAppearance)
#include "tst_systemappearance.moc"
