/*
 * Tests the settings window over fakes and a temporary folder. Each test builds a Fixture. Its
 * constructor writes any given notes or cached-rates file before the services that read those
 * files are made, hands the services to SettingsWindow, then attaches the login item. Tests find
 * controls by object name and check both directions: a control writes its AppSettings property and
 * store key, while a change made outside only refreshes the control and writes nothing more.
 * Several checks rely on the window reading its surroundings again each time it is shown, such as
 * the compositor, the login entry and the keyboard layout.
 */
#include "app/settings/SettingsWindow.h"

#include "app/services/AppSettings.h"
#include "app/services/CurrencyRatesService.h"
#include "app/services/NoteCommand.h"
#include "app/services/NoteController.h"
#include "app/services/ThemeStore.h"
#include "app/services/Updater.h"
#include "app/settings/ShortcutRecorder.h"
#include "app/shared/EditorPalette.h"
#include "app/shell/LoginItem.h"
#include "core/calc/EcbRates.h"
#include "fakes/FakeAutostartService.h"
#include "fakes/FakeFileRevealer.h"
#include "fakes/FakeKeyboardLayout.h"
#include "fakes/FakeWindowSystem.h"
#include "platform/session/XdgAutostartService.h"
#include "support/IconChecks.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every shared object the window receives, over a temporary folder.
struct Fixture {
    // Members are destroyed in reverse order, so window, declared last, goes before every service
    // it points at, and dir goes last of all.
    QTemporaryDir dir;
    // One key: code 0 types "a", which names the default show/hide key Alt+A.
    FakeKeyboardLayout layout{{{0, u"a"_s}}};
    FakeFileRevealer revealer;
    // Records every registration call in calls; failure and current let tests make calls fail or
    // change the reported status.
    FakeAutostartService autostart;
    std::unique_ptr<QSettings> store;
    // Automatic-update state has its own file, apart from the settings store.
    std::unique_ptr<QSettings> updateState;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<NoteController> notes;
    std::unique_ptr<CurrencyRatesService> rates;
    std::unique_ptr<ThemeStore> themes;
    std::unique_ptr<LoginItem> loginItem;
    std::unique_ptr<Updater> updater;
    FakeWindowSystem windows;
    std::unique_ptr<SettingsWindow> window;

    explicit Fixture(const QByteArray &notesFile = {},
                     const std::optional<CurrencyRates> &cachedRates = std::nullopt)
    {
        // With compositing on, the no-compositor note starts hidden.
        windows.compositing = true;
        // Written before CurrencyRatesService is built, so the service finds these rates as soon
        // as it exists.
        if (cachedRates) {
            QFile f(dir.filePath(u"rates.json"_s));
            if (f.open(QIODevice::WriteOnly)) f.write(EcbRates::encode(*cachedRates));
        }
        const QString notesPath = dir.filePath(u"notes.json"_s);
        // An empty notesFile writes nothing, so the notes start without a file.
        if (!notesFile.isEmpty()) {
            QFile f(notesPath);
            if (f.open(QIODevice::WriteOnly)) f.write(notesFile);
        }
        store = std::make_unique<QSettings>(dir.filePath(u"s.conf"_s), QSettings::IniFormat);
        updateState = std::make_unique<QSettings>(dir.filePath(u"u.conf"_s), QSettings::IniFormat);
        settings = std::make_unique<AppSettings>(store.get(), layout);
        notes = std::make_unique<NoteController>(NoteRepository(notesPath));
        rates = std::make_unique<CurrencyRatesService>(dir.filePath(u"rates.json"_s));
        themes = std::make_unique<ThemeStore>(dir.filePath(u"Themes"_s), revealer);
        loginItem = std::make_unique<LoginItem>(autostart);
        // Default options give no feed, so update checks can't be offered.
        updater = std::make_unique<Updater>(Updater::Options{}, updateState.get());
        window = std::make_unique<SettingsWindow>(
            SettingsWindow::Services{settings.get(), notes.get(), rates.get(), themes.get(),
                                     nullptr, updater.get(), &revealer, &layout, &windows});
        // Must run after the window exists.
        loginItem->showIn(*window);
    }

    // Returns nullptr when no child has that name and type.
    template <class T> T *find(const QString &name) const { return window->findChild<T *>(name); }
    // isVisibleTo tells whether the widget would show within the window, so it works while the
    // window itself is hidden.
    bool shown(const QString &name) const
    {
        QWidget *w = find<QWidget>(name);
        return w && w->isVisibleTo(window.get());
    }
};

} // namespace

class TestSettingsWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frame();
    void toggleWritesItsProperty_data();
    void toggleWritesItsProperty();
    void outsideChangeRefreshesWithoutWriting_data();
    void outsideChangeRefreshesWithoutWriting();
    void themePicker();
    void opacityText_data();
    void opacityText();
    void opacitySlider();
    void conditionalRows();
    void ratesRow();
    void clipboardLimit();
    void hotKeyRows();
    void updatesWithoutFeed();
    void notesRows();
    void loginToggle();
    void loginToggleWithSessionEntry();
    void closingHides();
    void closingKeys_data();
    void closingKeys();
    void appearanceValuesAligned();
    void versionWithoutBuildNumber();
    void compositorNote();
    void buttonsHavePadding();
    void revealFailureIsSaid_data();
    void revealFailureIsSaid();
    void settingsWriteKeepsThemeRows();
    void keyLabelsMatchTheMenus();
    void recorderIconsAreBundled();
    void errorLinesReadable();
};

// An error line is red, and as readable as text on a light or a dark
// window (pure red on the window colours is not).
void TestSettingsWindow::errorLinesReadable()
{
    // The error is set before the loop; each pass only changes the window colour.
    Fixture f;
    f.settings->setHotKeyError(u"Alt+A est indisponible"_s);
    // A light and a dark window colour; the error colour must suit both.
    for (const QColor &window : {QColor(0xef, 0xef, 0xef), QColor(0x2a, 0x2e, 0x32)}) {
        QPalette p = f.window->palette();
        p.setColor(QPalette::Window, window);
        f.window->setPalette(p);
        auto *error = f.find<QLabel>(u"hotKeyError"_s);
        QTRY_VERIFY(f.shown(u"hotKeyError"_s) || !f.window->isVisible());
        const QColor red = error->palette().color(QPalette::WindowText);
        // A contrast ratio of 4.5:1 is the usual minimum for normal text (WCAG AA).
        QVERIFY2(EditorPalette::contrast(red, window) >= 4.5, qPrintable(red.name()));
        // The red channel must exceed the green one by more than 60, so the colour still reads as
        // red.
        QVERIFY(red.red() > red.green() + 60);
    }
}

// This build has no build number: the version shows alone.
void TestSettingsWindow::versionWithoutBuildNumber()
{
    Fixture f;
    // Compares with the compile-time version macro, with nothing appended.
    QCOMPARE(SettingsWindow::appVersion(), QStringLiteral(ONDREL_VERSION));
    QCOMPARE(f.find<QLabel>(u"version"_s)->text(), u"Version "_s + QStringLiteral(ONDREL_VERSION));
}

// Without a compositing manager, opacity and blur cannot show: the window
// says so under them, as it finds the desktop each time it is shown.
void TestSettingsWindow::compositorNote()
{
    Fixture f;
    // Set before showing, since the window checks for compositing when it is shown.
    f.windows.compositing = false;
    f.window->show();
    QVERIFY(f.shown(u"noCompositor"_s));
    QCOMPARE(f.find<QLabel>(u"noCompositor"_s)->text(),
             u"Sans compositeur, le fond reste opaque."_s);
    // Hidden and shown again, the window checks once more and drops the note.
    f.window->hide();
    f.windows.compositing = true;
    f.window->show();
    QVERIFY(!f.shown(u"noCompositor"_s));
}

// A button's text keeps room on both sides.
void TestSettingsWindow::buttonsHavePadding()
{
    Fixture f;
    f.window->show();
    for (const QString &name :
         {u"openThemes"_s, u"reloadThemes"_s, u"checkNow"_s, u"revealNotes"_s, u"refreshRates"_s}) {
        auto *button = f.find<QPushButton>(name);
        const int text = button->fontMetrics().horizontalAdvance(button->text());
        // The width minus the text's advance must be at least 24 px, on average 12 px on each
        // side.
        QVERIFY2(button->width() - text >= 2 * 12, qPrintable(name));
    }
    const auto recorders = f.window->findChildren<ShortcutRecorder *>();
    for (ShortcutRecorder *recorder : recorders) {
        // Recording swaps in a longer prompt; QTRY waits until the button has taken that text and
        // been resized.
        recorder->start();
        auto *record = recorder->findChild<QPushButton *>(u"recordButton"_s);
        QTRY_COMPARE(record->text(), u"Tapez le raccourci…"_s);
        QTRY_VERIFY(record->width() - record->fontMetrics().horizontalAdvance(record->text()) >=
                    2 * 12);
        // Ends the recording so the next recorder starts from a quiet window.
        recorder->stop();
    }
}

// Nothing can show the themes folder or the notes file: the window says it,
// under the button that was pressed.
void TestSettingsWindow::revealFailureIsSaid_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("label");
    QTest::newRow("themes folder") << u"openThemes"_s << u"themesRevealError"_s;
    QTest::newRow("notes file") << u"revealNotes"_s << u"notesRevealError"_s;
}

void TestSettingsWindow::revealFailureIsSaid()
{
    QFETCH(QString, button);
    QFETCH(QString, label);
    Fixture f;
    f.window->show();
    f.find<QPushButton>(button)->click();
    // The first click succeeds: one reveal and no error line.
    QCOMPARE(f.revealer.revealed.size(), 1);
    QVERIFY(!f.shown(label));
    // From now on the fake fails every reveal.
    f.revealer.fails = true;
    f.find<QPushButton>(button)->click();
    // Waits, since the line can appear only after events are processed.
    QTRY_VERIFY(f.shown(label));
    QCOMPARE(f.find<QLabel>(label)->text(), u"Aucun gestionnaire de fichiers n’est installé."_s);
}

// Moving the opacity slider writes the setting at each step: the theme list
// and the theme files' error lines stay as they are (the list's popup and
// the labels are not made again).
void TestSettingsWindow::settingsWriteKeepsThemeRows()
{
    Fixture f;
    QDir().mkpath(f.themes->directory());
    QFile bad(f.themes->directory() + u"/bad.json"_s);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // "{" is invalid JSON, giving exactly one theme error.
    bad.write("{");
    bad.close();
    f.themes->reload();
    const QList<QLabel *> errors = f.window->findChildren<QLabel *>(u"themeError"_s);
    QCOMPARE(errors.size(), 1);
    // Becomes null if the label is deleted, so a rebuilt label would fail the check below.
    const QPointer<QLabel> error(errors.first());
    auto *picker = f.find<QComboBox>(u"theme"_s);
    // Any clearing of the picker's list would remove rows and show up here.
    QSignalSpy removed(picker->model(), &QAbstractItemModel::rowsRemoved);
    auto *slider = f.find<QSlider>(u"opacity"_s);
    // The slider counts thousandths: 700 gives opacity 0.7.
    for (int value : {500, 600, 700})
        slider->setValue(value);
    QCOMPARE(f.settings->opacity(), 0.7);
    QVERIFY(error);
    QCOMPARE(removed.count(), 0);
    // A new theme or error list still shows.
    bad.remove();
    f.themes->reload();
    QVERIFY(f.window->findChildren<QLabel *>(u"themeError"_s).isEmpty());
}

// The shortcut list and the help lines name each key as the menus and the
// tray do: the words of Qt's French translation, the arrows as glyphs.
void TestSettingsWindow::keyLabelsMatchTheMenus()
{
    Fixture f;
    auto *list = f.window->findChild<QFormLayout *>(u"shortcutsList"_s);
    QVERIFY(list);
    QStringList rows;
    // Each form row holds a title label and a value label, joined as "title = value" to compare in
    // order.
    for (int row = 0; row < list->rowCount(); ++row) {
        auto *title = qobject_cast<QLabel *>(list->itemAt(row, QFormLayout::LabelRole)->widget());
        auto *value = qobject_cast<QLabel *>(list->itemAt(row, QFormLayout::FieldRole)->widget());
        rows << title->text() + u" = "_s + value->text();
    }
    QCOMPARE(rows, (QStringList{
                       u"Note précédente = Ctrl+Alt+←"_s,
                       u"Note suivante = Ctrl+Alt+→"_s,
                       u"Nouvelle note = Ctrl+N"_s,
                       u"Aller à la plus récente = Ctrl+J"_s,
                       u"Supprimer la note = Ctrl+Alt+Effacement"_s,
                       u"Restaurer la note supprimée = Ctrl+Alt+Z"_s,
                       u"Rechercher dans les notes = Ctrl+Maj+F"_s,
                       u"Historique du presse-papiers = Ctrl+Maj+V"_s,
                       u"Capturer du texte à l’écran = Ctrl+Maj+T"_s,
                       u"Masquer le panneau = Échap"_s,
                       u"Changer de note = Glisser à deux doigts"_s,
                       u"Continuer / terminer une liste = Entrée"_s,
                       u"Indenter / désindenter un élément = Tab / Maj+Tab"_s,
                       u"Cocher une case = Clic sur [ ]"_s,
                       u"Palette de mots-clés = / en début de ligne"_s,
                       u"Copier un résultat = Clic dans la colonne de droite"_s,
                       u"Masquer / révéler les valeurs .env = Ctrl+Maj+M"_s,
                   }));
    // The help lines use the same key names as the list.
    QVERIFY(f.find<QLabel>(u"maskEnvHelp"_s)->text().contains(u" Ctrl+Maj+M (menu Fichier)."_s));
    QVERIFY(f.find<QLabel>(u"clipboardHelp"_s)->text().endsWith(u" Ctrl+Maj+V pour l’ouvrir."_s));
    QVERIFY(f.find<QLabel>(u"hotKeyHelp"_s)->text().contains(u" Échap annule. "_s));
}

// The recorder's trailing button shows the bundled monochrome icon, in the
// window's secondary text colour, and follows a new palette.
void TestSettingsWindow::recorderIconsAreBundled()
{
    Fixture f;
    // A capture key that differs from the default, so the reset button shows.
    f.settings->setCaptureHotKey(
        KeyShortcut{17, KeyShortcut::Modifiers::command | KeyShortcut::Modifiers::shift});
    f.window->show();
    auto *recorder = f.find<ShortcutRecorder>(u"captureHotKey"_s);
    auto *reset = recorder->findChild<QToolButton *>(u"resetButton"_s);
    QTRY_VERIFY(reset->isVisible());
    // Compares the icon's colour by RGB, which QColor::rgb() returns as opaque.
    auto ink = [reset] { return IconChecks::inkOf(reset->icon()).rgb(); };
    QCOMPARE(ink(), recorder->palette().color(QPalette::PlaceholderText).rgb());
    QPalette p = f.window->palette();
    // A new placeholder colour; the icon must follow it without being shown again.
    p.setColor(QPalette::PlaceholderText, QColor(0x6e, 0x76, 0x81));
    f.window->setPalette(p);
    QCOMPARE(ink(), QColor(0x6e, 0x76, 0x81).rgb());
}

void TestSettingsWindow::frame()
{
    Fixture f;
    QCOMPARE(f.window->windowTitle(), u"Réglages d’Ondrel"_s);
    // Equal minimum and maximum sizes fix the window at 480 × 640.
    QCOMPARE(f.window->minimumSize(), QSize(480, 640));
    QCOMPARE(f.window->maximumSize(), QSize(480, 640));
    // Of the three title-bar buttons, only close may remain.
    const Qt::WindowFlags buttons =
        f.window->windowFlags() &
        (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    QCOMPARE(buttons, Qt::WindowCloseButtonHint);
    QStringList titles;
    // Titles come in findChildren order, which follows the order the boxes were created in.
    for (QGroupBox *box : f.window->findChildren<QGroupBox *>())
        titles << box->title();
    QCOMPARE(titles,
             (QStringList{u"Fenêtre"_s, u"Apparence"_s, u"Markdown"_s, u"Mots-clés"_s, u"Calcul"_s,
                          u"Mises à jour"_s, u"Fichiers"_s, u"Raccourci global"_s,
                          u"Presse-papiers"_s, u"Notes"_s, u"Raccourcis"_s}));
    QCOMPARE(f.find<QCheckBox>(u"showInDock"_s)->text(),
             u"Afficher l’icône dans la barre des tâches"_s);
    QCOMPARE(f.find<QLabel>(u"version"_s)->text(), u"Version "_s + SettingsWindow::appVersion());
    // One picture per section, for review by eye: nothing clipped at 480 px.
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const QString folder = QDir::current().filePath(u"settingswindow-screens"_s);
    QVERIFY(QDir().mkpath(folder));
    int n = 0;
    for (QGroupBox *box : f.window->findChildren<QGroupBox *>()) {
        QVERIFY(box->width() <= 480);
        // Numbers are padded to two digits, as in 03-name.png, so the files sort in section order.
        QVERIFY(box->grab().save(
            u"%1/%2-%3.png"_s.arg(folder).arg(++n, 2, 10, QChar(u'0')).arg(box->objectName())));
    }
}

void TestSettingsWindow::toggleWritesItsProperty_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("key");
    // In each row the control's object name, the property name and the store key are the same
    // text.
    QTest::newRow("dock") << u"showInDock"_s << u"showInDock"_s;
    QTest::newRow("pin") << u"pinOnTop"_s << u"pinOnTop"_s;
    QTest::newRow("blur") << u"blur"_s << u"blur"_s;
    QTest::newRow("markdown") << u"markdown"_s << u"markdown"_s;
    QTest::newRow("keywords") << u"keywords"_s << u"keywords"_s;
    QTest::newRow("calculations") << u"calculations"_s << u"calculations"_s;
    QTest::newRow("rates") << u"currencyRates"_s << u"currencyRates"_s;
    QTest::newRow("env") << u"maskEnvValues"_s << u"maskEnvValues"_s;
    QTest::newRow("clipboard") << u"clipboardHistory"_s << u"clipboardHistory"_s;
}

void TestSettingsWindow::toggleWritesItsProperty()
{
    QFETCH(QString, control);
    QFETCH(QString, key);
    Fixture f;
    QCheckBox *box = f.find<QCheckBox>(control);
    QVERIFY(box);
    // Reads the property by name through the meta-object.
    const bool before = f.settings->property(key.toUtf8()).toBool();
    QCOMPARE(box->isChecked(), before);
    // defaultsChanged carries the name of the key that was written.
    QSignalSpy written(f.settings.get(), &AppSettings::defaultsChanged);
    box->click();
    // Exactly one write per click: the box must not echo its own change.
    QCOMPARE(written.count(), 1);
    QCOMPARE(written.at(0).at(0).toString(), key);
    QCOMPARE(f.settings->property(key.toUtf8()).toBool(), !before);
    QCOMPARE(f.store->value(key).toBool(), !before);
    QCOMPARE(box->isChecked(), !before);
}

void TestSettingsWindow::outsideChangeRefreshesWithoutWriting_data()
{
    // Reuses the same controls and keys.
    toggleWritesItsProperty_data();
}

void TestSettingsWindow::outsideChangeRefreshesWithoutWriting()
{
    QFETCH(QString, control);
    QFETCH(QString, key);
    Fixture f;
    QCheckBox *box = f.find<QCheckBox>(control);
    const bool before = box->isChecked();
    QSignalSpy written(f.settings.get(), &AppSettings::defaultsChanged);
    // A write made outside the window. The spy must see only this write, not a second one from the
    // box updating.
    f.settings->setProperty(key.toUtf8(), !before);
    QCOMPARE(box->isChecked(), !before);
    QCOMPARE(written.count(), 1); // the outside write alone
    // A later refresh (the window shown) writes nothing either.
    f.window->show();
    QCoreApplication::processEvents();
    QCOMPARE(written.count(), 1);
    QCOMPARE(box->isChecked(), !before);
}

void TestSettingsWindow::themePicker()
{
    Fixture f;
    // An id no loaded theme has.
    f.settings->setThemeID(u"deleted-theme"_s);
    QSignalSpy written(f.settings.get(), &AppSettings::defaultsChanged);
    QComboBox *picker = f.find<QComboBox>(u"theme"_s);
    const int builtIns = int(f.themes->themes().size());
    // One extra entry stands for the missing theme.
    QCOMPARE(picker->count(), builtIns + 1);
    QCOMPARE(picker->currentText(), u"Système (thème introuvable)"_s);
    // The extra entry keeps the missing id as its data.
    QCOMPARE(picker->currentData().toString(), u"deleted-theme"_s);
    // Rebuilding the list keeps the selection and writes nothing.
    f.themes->reload();
    QCOMPARE(picker->currentText(), u"Système (thème introuvable)"_s);
    QCOMPARE(written.count(), 0);
    QCOMPARE(f.settings->themeID(), u"deleted-theme"_s);
    // Choosing a listed theme writes it and drops the extra entry.
    picker->setCurrentIndex(0);
    Q_EMIT picker->activated(0);
    QCOMPARE(written.count(), 1);
    QCOMPARE(f.settings->themeID(), f.themes->themes().first().id);
    // Once a listed theme is chosen, the extra entry goes.
    QCOMPARE(picker->count(), builtIns);
    QCOMPARE(picker->currentIndex(), 0);
}

void TestSettingsWindow::opacityText_data()
{
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QString>("text");
    QTest::newRow("lowest") << 0.35 << u"35 %"_s;
    QTest::newRow("full") << 1.0 << u"100 %"_s;
    // 62.5 rounds half up to 63; rounding half to even would give 62.
    QTest::newRow("half up") << 0.625 << u"63 %"_s;
    QTest::newRow("half up 2") << 0.875 << u"88 %"_s;
    // 50.4 rounds down to 50.
    QTest::newRow("below half") << 0.504 << u"50 %"_s;
}

void TestSettingsWindow::opacityText()
{
    QFETCH(double, opacity);
    QFETCH(QString, text);
    // The static text and the window's label must agree.
    QCOMPARE(SettingsWindow::percentText(opacity), text);
    Fixture f;
    f.settings->setOpacity(opacity);
    QCOMPARE(f.find<QLabel>(u"opacityText"_s)->text(), text);
}

void TestSettingsWindow::opacitySlider()
{
    Fixture f;
    QSlider *slider = f.find<QSlider>(u"opacity"_s);
    QLabel *text = f.find<QLabel>(u"opacityText"_s);
    // A fixed width with right alignment keeps "35 %" and "100 %" in the same space.
    QCOMPARE(text->width(), 44);
    QVERIFY(text->alignment() & Qt::AlignRight);
    QSignalSpy written(f.settings.get(), &AppSettings::defaultsChanged);
    slider->setValue(0); // below the range: held at 0.35
    QCOMPARE(f.settings->opacity(), 0.35);
    QCOMPARE(text->text(), u"35 %"_s);
    slider->setValue(slider->maximum());
    QCOMPARE(f.settings->opacity(), 1.0);
    QCOMPARE(text->text(), u"100 %"_s);
    // One write per setValue.
    QCOMPARE(written.count(), 2);
}

void TestSettingsWindow::conditionalRows()
{
    Fixture f;
    QPushButton *refresh = f.find<QPushButton>(u"refreshRates"_s);
    // With currency rates off, the refresh button is disabled.
    f.settings->setCurrencyRates(false);
    QVERIFY(!refresh->isEnabled());
    QVERIFY(!f.shown(u"ratesRow"_s)); // no rates held
    QVERIFY(!f.shown(u"ratesError"_s));
    f.settings->setCurrencyRates(true);
    QVERIFY(refresh->isEnabled());
    // Theme files that fail show one red caption each.
    QVERIFY(QDir().mkpath(f.themes->directory()));
    // Two unreadable theme files should give two error captions.
    for (const char *name : {"a.json", "b.json"}) {
        QFile file(f.themes->directory() + u'/' + QLatin1StringView(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not json");
    }
    f.themes->reload();
    QCOMPARE(f.themes->errors().size(), 2);
    QStringList shown;
    for (QLabel *l : f.window->findChildren<QLabel *>(u"themeError"_s))
        shown << l->text();
    // The captions appear in the same order as errors().
    QCOMPARE(shown, f.themes->errors());
    // Reloading again replaces the captions instead of adding more.
    f.themes->reload();
    QCOMPARE(f.window->findChildren<QLabel *>(u"themeError"_s).size(), 2);
}

void TestSettingsWindow::ratesRow()
{
    // Three currencies, so the count line should read "3 devises".
    const CurrencyRates held(u"2025-01-14"_s, QDateTime::currentDateTimeUtc(),
                             {{u"USD"_s, 1.1}, {u"JPY"_s, 160}, {u"GBP"_s, 0.8}});
    // The rates are written to the file before the service starts.
    Fixture f({}, held);
    QVERIFY(f.rates->rates());
    QVERIFY(f.shown(u"ratesRow"_s));
    QCOMPARE(f.find<QLabel>(u"ratesTitle"_s)->text(), u"Taux du 2025-01-14"_s);
    QCOMPARE(f.find<QLabel>(u"ratesCount"_s)->text(),
             QString::number(f.rates->rates()->perEuro.size()) + u" devises"_s);
    // Switching the service off forgets the rates, and the row goes.
    f.rates->setEnabled(true);
    f.rates->setEnabled(false);
    QVERIFY(!f.shown(u"ratesRow"_s));
}

void TestSettingsWindow::clipboardLimit()
{
    Fixture f;
    QComboBox *limit = f.find<QComboBox>(u"clipboardLimit"_s);
    QStringList items;
    for (int i = 0; i < limit->count(); ++i)
        items << limit->itemText(i);
    // Exactly these three limits, in this order.
    QCOMPARE(items, (QStringList{u"10 copies"_s, u"20 copies"_s, u"50 copies"_s}));
    f.settings->setClipboardHistory(false);
    QVERIFY(!limit->isEnabled());
    f.settings->setClipboardHistory(true);
    QVERIFY(limit->isEnabled());
    QSignalSpy written(f.settings.get(), &AppSettings::defaultsChanged);
    // activated is emitted by hand as a user's choice; index 2 is 50 copies.
    limit->setCurrentIndex(2);
    Q_EMIT limit->activated(2);
    QCOMPARE(f.settings->clipboardLimit(), 50);
    QCOMPARE(written.count(), 1);
    // An outside write moves the combo and counts as the second write.
    f.settings->setClipboardLimit(10);
    QCOMPARE(limit->currentText(), u"10 copies"_s);
    QCOMPARE(written.count(), 2);
}

void TestSettingsWindow::hotKeyRows()
{
    Fixture f;
    QVERIFY(!f.shown(u"captureHotKeyError"_s));
    const QString same = u"Identique au raccourci d’affichage."_s;
    // The capture key's error shows in its own row only; the show/hide key's row stays hidden.
    f.settings->setCaptureHotKeyError(same);
    QTRY_VERIFY(f.shown(u"captureHotKeyError"_s));
    QCOMPARE(f.find<QLabel>(u"captureHotKeyError"_s)->text(), same);
    QVERIFY(!f.shown(u"hotKeyError"_s));
    // Clearing the error hides the row again.
    f.settings->setCaptureHotKeyError(std::nullopt);
    QTRY_VERIFY(!f.shown(u"captureHotKeyError"_s));
    // The default show/hide key is named after the key that types "a".
    bool named = false;
    // The recorder's buttons are searched for one that shows the key's name.
    for (QPushButton *b : f.find<QWidget>(u"hotKey"_s)->findChildren<QPushButton *>())
        named = named || b->text() == u"Alt+A"_s;
    QVERIFY(named);
    // A layout without "a" names the key at code 0, at the next opening.
    f.layout.setKeys({{0, u"ф"_s}});
    f.window->show();
    named = false;
    for (QPushButton *b : f.find<QWidget>(u"hotKey"_s)->findChildren<QPushButton *>())
        named = named || b->text() == u"Alt+Ф"_s;
    QVERIFY(named);
    // While it shows, a layout change renames it at once.
    f.layout.setKeys({{12, u"a"_s}});
    f.window->keyboardLayoutChanged();
    named = false;
    for (QPushButton *b : f.find<QWidget>(u"hotKey"_s)->findChildren<QPushButton *>())
        named = named || b->text() == u"Alt+A"_s;
    QVERIFY(named);
    // Exactly two recorders in the window.
    QCOMPARE(f.window->findChildren<ShortcutRecorder *>().size(), 2);
}

void TestSettingsWindow::updatesWithoutFeed()
{
    Fixture f;
    // The default updater has no feed, so both controls are disabled; the help text is the one the
    // updater test expects.
    QVERIFY(!f.find<QCheckBox>(u"automaticUpdates"_s)->isEnabled());
    QVERIFY(!f.find<QPushButton>(u"checkNow"_s)->isEnabled());
    QCOMPARE(f.find<QLabel>(u"updateHelp"_s)->text(),
             u"Les mises à jour viennent du gestionnaire de paquets."_s);
}

void TestSettingsWindow::notesRows()
{
    {
        // Scoped, so this fixture and its window are gone before the broken one is built.
        Fixture f;
        QCOMPARE(f.find<QLineEdit>(u"notesPath"_s)->text(), f.notes->filePath());
        QVERIFY(!f.shown(u"persistenceError"_s));
        f.find<QPushButton>(u"revealNotes"_s)->click();
        QCOMPARE(f.revealer.revealed, QStringList{f.notes->filePath()});
    }
    // A notes file that isn't valid JSON gives a persistence error, shown with the service's own
    // text.
    Fixture broken("{not notes");
    QVERIFY(!broken.notes->persistenceError().isEmpty());
    QVERIFY(broken.shown(u"persistenceError"_s));
    QCOMPARE(broken.find<QLabel>(u"persistenceError"_s)->text(), broken.notes->persistenceError());
}

void TestSettingsWindow::loginToggle()
{
    Fixture f;
    QCheckBox *toggle = f.find<QCheckBox>(u"openAtLogin"_s);
    QVERIFY(!toggle->isChecked());
    toggle->click();
    // One registration call, asking to register.
    QCOMPARE(f.autostart.calls, QList<bool>{true});
    QVERIFY(toggle->isChecked());
    QVERIFY(!f.shown(u"loginError"_s));
    // From now on the fake's calls fail with this reason.
    f.autostart.failure = u"dossier en lecture seule"_s;
    toggle->click();
    QVERIFY(toggle->isChecked()); // the session still has the entry
    QVERIFY(f.shown(u"loginError"_s));
    QVERIFY(f.find<QLabel>(u"loginError"_s)->text().startsWith(u"Modification impossible : "_s));
    // A change made elsewhere shows at the next opening.
    f.autostart.failure.clear();
    // Now the fake reports no entry; showing reads the status again and unchecks the box.
    f.autostart.current = AutostartService::Status::notRegistered;
    f.window->show();
    QVERIFY(!toggle->isChecked());
}

void TestSettingsWindow::loginToggleWithSessionEntry()
{
    Fixture f;
    // Builds a second window over the fixture's services, attached to another login item.
    auto windowOver = [&f](LoginItem &item) {
        auto window = std::make_unique<SettingsWindow>(
            SettingsWindow::Services{f.settings.get(), f.notes.get(), f.rates.get(), f.themes.get(),
                                     nullptr, f.updater.get(), &f.revealer, &f.layout});
        item.showIn(*window);
        return window;
    };
    // The real session service writes its entry under this folder.
    const QString config = f.dir.filePath(u"config"_s);
    XdgAutostartService session(u"ondrel"_s, {u"ondrel"_s}, config);
    LoginItem item(session);
    auto window = windowOver(item);
    auto *toggle = window->findChild<QCheckBox *>(u"openAtLogin"_s);
    toggle->click();
    // Checking the box writes the session entry; unchecking removes it.
    QVERIFY(QFile::exists(session.filePath()));
    QVERIFY(toggle->isChecked());
    toggle->click();
    QVERIFY(!QFile::exists(session.filePath()));
    QVERIFY(!toggle->isChecked());

    // An "autostart" that is a regular file: no entry can be written there
    // (a read-only folder would not stop root).
    const QString blocked = f.dir.filePath(u"blocked"_s);
    QVERIFY(QDir().mkpath(blocked));
    // A plain file named "autostart" stands where the folder is expected.
    QFile file(blocked + u"/autostart"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    XdgAutostartService blockedSession(u"ondrel"_s, {u"ondrel"_s}, blocked);
    LoginItem blockedItem(blockedSession);
    auto blockedWindow = windowOver(blockedItem);
    auto *blockedToggle = blockedWindow->findChild<QCheckBox *>(u"openAtLogin"_s);
    blockedToggle->click();
    // Writing fails, so the box stays unchecked and an error line shows.
    QVERIFY(!blockedToggle->isChecked());
    auto *error = blockedWindow->findChild<QLabel *>(u"loginError"_s);
    QVERIFY(error->isVisibleTo(blockedWindow.get()));
    QVERIFY(error->text().startsWith(u"Modification impossible : "_s));
}

void TestSettingsWindow::closingHides()
{
    Fixture f;
    QElapsedTimer first;
    first.start();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // Times of the first and later openings are logged, not checked.
    qInfo("first opening: %lld ms", qint64(first.elapsed()));
    f.window->hide();
    QElapsedTimer again;
    again.start();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    qInfo("later opening: %lld ms", qint64(again.elapsed()));
    // Becomes null if close deletes the window; processing events lets any pending deletion run.
    QPointer<SettingsWindow> kept = f.window.get();
    // close() reports that it accepted the close, yet the window only hides.
    QVERIFY(f.window->close());
    QVERIFY(!f.window->isVisible());
    QCoreApplication::processEvents();
    QVERIFY(kept);
}

// Escape and Ctrl+W close the window as the window manager's button does,
// from any control; while a recorder listens, Escape only ends the
// recording.
void TestSettingsWindow::closingKeys_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    QTest::newRow("Escape") << QKeyCombination(Qt::Key_Escape);
    QTest::newRow("Ctrl+W") << QKeyCombination(Qt::ControlModifier, Qt::Key_W);
}

void TestSettingsWindow::closingKeys()
{
    QFETCH(QKeyCombination, keys);
    Fixture f;
    f.window->show();
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    auto *toggle = f.find<QCheckBox>(u"markdown"_s);
    toggle->setFocus();
    // The key goes to a checkbox, so the close shortcut must work from any control with focus.
    QTest::keyClick(toggle, keys.key(), keys.keyboardModifiers());
    // Waits, since closing may finish only after events are processed.
    QTRY_VERIFY(!f.window->isVisible());
    // Closed as by its button: hidden, shown again as it was.
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));

    auto *recorder = f.find<ShortcutRecorder>(u"captureHotKey"_s);
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    recorder->start();
    QVERIFY(recorder->isRecording());
    // Uses the window itself when no widget has focus.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : f.window.get();
    // The window's keys do not take it from the recorder…
    QTest::keyClick(focus, Qt::Key_Escape);
    QVERIFY(f.window->isVisible());
    // …which ends on Escape as X11 delivers it, with its key code.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, 9, 0, 0);
    QApplication::sendEvent(focus, &escape);
    QVERIFY(!recorder->isRecording());
    QVERIFY(f.window->isVisible());
    // The close keys belong to an action the window owns by this name.
    QVERIFY(f.window->findChild<QAction *>(u"closeSettingsAction"_s));
}

// The labelled rows of "Apparence" share one value column: the theme
// buttons start where the theme picker and the opacity slider do.
void TestSettingsWindow::appearanceValuesAligned()
{
    Fixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto *section = f.find<QWidget>(u"sectionAppearance"_s);
    const auto left = [section](const QString &name) {
        auto *w = section->findChild<QWidget *>(name);
        // The left edge in section coordinates; -1 when no such widget exists.
        return w ? w->mapTo(section, QPoint(0, 0)).x() : -1;
    };
    QCOMPARE(left(u"openThemes"_s), left(u"theme"_s));
    QCOMPARE(left(u"opacity"_s), left(u"theme"_s));
}

// Needs a QApplication, since the window is made of widgets.
QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
