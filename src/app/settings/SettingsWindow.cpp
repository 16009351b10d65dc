/*
 * Builds a fixed-size, vertically scrolling settings form of eleven group boxes and keeps it in
 * two-way sync with the services given to the constructor. User edits on controls go straight to
 * the matching setter. refresh() rereads the held values and rewrites the controls under
 * QSignalBlocker, so rewriting a control never sends its value back. The theme list, the theme
 * errors and the hot-key recorder are rebuilt rather than refreshed, because their content
 * changes, not just their state. Closing only hides the window, and showEvent() brings the
 * layout-dependent placeholder, the login state and the compositor notice up to date.
 */
#include "app/settings/SettingsWindow.h"

#include "app/services/AppSettings.h"
#include "app/services/CurrencyRatesService.h"
#include "app/services/NoteCommand.h"
#include "app/services/NoteController.h"
#include "app/services/ThemeStore.h"
#include "app/services/Updater.h"
#include "app/settings/PaddedButton.h"
#include "app/settings/ShortcutRecorder.h"
#include "app/shared/EditorPalette.h"
#include "core/desktop/ClipboardHistory.h"
#include "core/desktop/KeyLabel.h"
#include "platform/FileRevealer.h"
#include "platform/KeyboardLayout.h"
#include "platform/WindowSystem.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The slider works in thousandths of full opacity, fine enough to be
// continuous.
constexpr int sliderMin = 350;
// With sliderMax 1000, the lowest position of 350 means 35 % opacity. Edits divide by sliderMax
// and refresh() multiplies by it.
constexpr int sliderMax = 1000;

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Wrapping lets long texts fit the fixed width, since the scroll area never scrolls sideways.
    label->setWordWrap(true);
    return label;
}

// Caption font, grey.
QLabel *helpLine(const QString &name, const QString &text, QWidget *parent)
{
    QLabel *label = makeLabel(name, text, parent);
    QFont font = label->font();
    // 0.85 of the label's own size, so 10 pt becomes 8.5 pt.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    // The placeholder role gives the palette's grey for this label only.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Error lines, in a red as readable on the window's background as its
// other text.
QLabel *redCaption(const QString &name, QWidget *parent)
{
    QLabel *label = helpLine(name, {}, parent);
    label->setForegroundRole(QPalette::WindowText);
    EditorPalette::followErrorColor(label);
    // Stays hidden until showText() or a reveal failure gives it text.
    label->hide();
    return label;
}

// Body-sized counterpart of redCaption, for errors in a form row or under the notes path.
QLabel *redLine(const QString &name, QWidget *parent)
{
    QLabel *label = makeLabel(name, {}, parent);
    EditorPalette::followErrorColor(label);
    label->hide();
    return label;
}

QCheckBox *toggle(const QString &name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    // Every button here is padded, though callers only see a QPushButton.
    auto *b = new PaddedButton(text, parent);
    b->setObjectName(name);
    return b;
}

void showText(QLabel *label, const std::optional<QString> &text)
{
    // nullopt and an empty string both clear and hide the label; "x" shows it.
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value() && !text->isEmpty());
}

// Keys as every label of the application writes them.
QString keys(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    return KeyLabel::text(QKeyCombination(modifiers, key));
}

} // namespace

SettingsWindow::SettingsWindow(const Services &services, QWidget *parent)
    : QWidget(parent), m_s(services)
{
    setObjectName(u"settingsWindow"_s);
    setWindowTitle(u"Réglages d’Ondrel"_s);
    setFixedSize(fixedWidth, fixedHeight);
    // A title and a close button only: the form neither grows nor minimises.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Widgets first, because createActions() and connectSignals() connect to them. The theme list
    // and errors are built before the first refresh().
    createWidgets();
    createActions();
    connectSignals();
    rebuildThemes();
    rebuildThemeErrors();
    refresh();
}

QString SettingsWindow::appVersion()
{
    // Computed once on the first call. Version "1.3" with build "42" gives "1.3 (42)", and with
    // neither defined the text is "?".
    static const QString text = [] {
        QString version;
        QString build;
#ifdef ONDREL_VERSION
        version = QStringLiteral(ONDREL_VERSION);
#endif
#ifdef ONDREL_BUILD_NUMBER
        build = QStringLiteral(ONDREL_BUILD_NUMBER);
#endif
        if (version.isEmpty()) version = u"?"_s;
        // A build without a number of its own shows its version alone.
        return build.isEmpty() ? version : version + u" ("_s + build + u')';
    }();
    return text;
}

QString SettingsWindow::percentText(double opacity)
{
    // Rounded to whole percent, so 0.876 becomes 87.6 and is shown as "88 %".
    return QString::number(std::lround(opacity * 100.0)) + u" %"_s;
}

QString SettingsWindow::defaultHotKeyLabel() const
{
    const KeyboardLayout &layout = *m_s.layout;
    // The default is option plus whichever key types "a" in the current layout, so the label
    // follows the layout. Key code 0 is used when no key types "a".
    const KeyShortcut shortcut{layout.keyCode(u"a"_s).value_or(0), KeyShortcut::Modifiers::option};
    return shortcut.label(layout.character(shortcut.keyCode));
}

void SettingsWindow::createWidgets()
{
    auto *outer = new QVBoxLayout(this);
    // Without margins the scroll area fills the whole fixed window.
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"scrollArea"_s);
    scroll->setWidgetResizable(true);
    // Resizable content with no horizontal bar takes the viewport's width, so wrapped labels
    // reflow and only vertical scrolling remains.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    content->setObjectName(u"content"_s);
    auto *column = new QVBoxLayout(content);
    scroll->setWidget(content);

    // Each call adds a group box to the column and to m_sections, in creation order, and returns
    // the box with its layout.
    auto section = [&](const QString &name, const QString &title) {
        auto *box = new QGroupBox(title, content);
        box->setObjectName(name);
        column->addWidget(box);
        m_sections.append(box);
        auto *layout = new QVBoxLayout(box);
        return std::pair{box, layout};
    };

    // A toggle with its help line below it.
    auto toggleWithHelp = [](QVBoxLayout *l, QGroupBox *box, const QString &name,
                             const QString &text, const QString &helpName, const QString &help) {
        QCheckBox *checkBox = toggle(name, text, box);
        l->addWidget(checkBox);
        l->addWidget(helpLine(helpName, help, box));
        return checkBox;
    };

    // 1. Fenetre
    {
        auto [box, l] = section(u"sectionWindow"_s, u"Fenêtre"_s);
        m_showInDock = toggle(u"showInDock"_s, u"Afficher l’icône dans la barre des tâches"_s, box);
        m_pinOnTop = toggle(u"pinOnTop"_s, u"Garder au premier plan"_s, box);
        m_openAtLogin = toggle(u"openAtLogin"_s, u"Ouvrir à l’ouverture de session"_s, box);
        // Filled by refresh() from the state that setLoginItemState() holds.
        m_loginError = redCaption(u"loginError"_s, box);
        for (QWidget *w :
             {static_cast<QWidget *>(m_showInDock), static_cast<QWidget *>(m_pinOnTop),
              static_cast<QWidget *>(m_openAtLogin), static_cast<QWidget *>(m_loginError)})
            l->addWidget(w);
    }
    // 2. Apparence
    {
        auto [box, l] = section(u"sectionAppearance"_s, u"Apparence"_s);
        auto *form = new QFormLayout;
        m_theme = new QComboBox(box);
        m_theme->setObjectName(u"theme"_s);
        form->addRow(u"Thème"_s, m_theme);
        auto *opacityRow = new QHBoxLayout;
        m_opacity = new QSlider(Qt::Horizontal, box);
        m_opacity->setObjectName(u"opacity"_s);
        m_opacity->setRange(sliderMin, sliderMax);
        m_opacityText = new QLabel(box);
        m_opacityText->setObjectName(u"opacityText"_s);
        // A fixed width keeps the slider from moving as the text changes between "35 %" and "100
        // %".
        m_opacityText->setFixedWidth(44);
        m_opacityText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        opacityRow->addWidget(m_opacity);
        opacityRow->addWidget(m_opacityText);
        form->addRow(u"Opacité du fond"_s, opacityRow);
        // One form for the section's labelled rows, so that they share one
        // value column; the toggle and its note span it.
        m_blur = toggle(u"blur"_s, u"Flouter l’arrière-plan"_s, box);
        form->addRow(m_blur);
        m_noCompositor =
            helpLine(u"noCompositor"_s, u"Sans compositeur, le fond reste opaque."_s, box);
        // Only showEvent() shows it, when the window-system check reports no compositing.
        m_noCompositor->hide();
        form->addRow(m_noCompositor);
        auto *buttons = new QHBoxLayout;
        m_openThemes = button(u"openThemes"_s, u"Ouvrir le dossier"_s, box);
        m_reloadThemes = button(u"reloadThemes"_s, u"Recharger"_s, box);
        buttons->addWidget(m_openThemes);
        buttons->addWidget(m_reloadThemes);
        buttons->addStretch();
        form->addRow(u"Thèmes personnels"_s, buttons);
        l->addLayout(form);
        m_themesRevealError = redCaption(u"themesRevealError"_s, box);
        l->addWidget(m_themesRevealError);
        l->addWidget(helpLine(u"themesHelp"_s,
                              u"Un fichier JSON par thème : name, appearance (light, dark ou "
                              "system), background, text, accent en #RRGGBB."_s,
                              box));
        // Starts empty; rebuildThemeErrors() puts one label per rejected theme file here.
        m_themeErrorsLayout = new QVBoxLayout;
        l->addLayout(m_themeErrorsLayout);
    }
    // 3. Markdown
    {
        auto [box, l] = section(u"sectionMarkdown"_s, u"Markdown"_s);
        m_markdown =
            toggleWithHelp(l, box, u"markdown"_s, u"Rendu Markdown en direct"_s, u"markdownHelp"_s,
                           u"Titres, gras, italique, code, listes, cases à cocher, citations "
                           "et liens. La syntaxe reste visible et la note est enregistrée en "
                           "Markdown brut."_s);
    }
    // 4. Mots-cles
    {
        auto [box, l] = section(u"sectionKeywords"_s, u"Mots-clés"_s);
        m_keywords = toggleWithHelp(
            l, box, u"keywords"_s, u"Mots-clés en première ligne"_s, u"keywordsHelp"_s,
            u"list, sum, avg, count (ou liste, somme, moyenne, compte) seuls "
            "sur la première ligne. Tapez / en début de ligne pour les "
            "insérer."_s);
    }
    // 5. Calcul
    {
        auto [box, l] = section(u"sectionCalculation"_s, u"Calcul"_s);
        m_calculations = toggleWithHelp(
            l, box, u"calculations"_s, u"Calcul en direct"_s, u"calculationsHelp"_s,
            u"Une ligne qui calcule (2 + 3 * 4, loyer = 950, loyer * 12, 10 km en mi, 100 + "
            "20%) affiche son résultat à droite ; un clic le copie. Fonctions : sqrt, abs, "
            "round(x; n), min, max, log, ln, sin, cos, tan."_s);
        m_currencyRates = toggleWithHelp(
            l, box, u"currencyRates"_s, u"Taux de change du jour (BCE)"_s, u"currencyRatesHelp"_s,
            u"Connexion réseau facultative : au lancement, puis au plus toutes les 12 heures, "
            "télécharge les taux de référence publics de la Banque centrale européenne (aucune "
            "donnée envoyée, aucun compte). Hors ligne, les derniers taux restent utilisés. "
            "Désactivé : 50 € en $ n’affiche rien."_s);
        // Hidden by refresh() while no rates are held.
        m_ratesRow = new QWidget(box);
        m_ratesRow->setObjectName(u"ratesRow"_s);
        auto *ratesLayout = new QHBoxLayout(m_ratesRow);
        ratesLayout->setContentsMargins(0, 0, 0, 0);
        m_ratesTitle = new QLabel(m_ratesRow);
        m_ratesTitle->setObjectName(u"ratesTitle"_s);
        m_ratesCount = new QLabel(m_ratesRow);
        m_ratesCount->setObjectName(u"ratesCount"_s);
        m_ratesCount->setForegroundRole(QPalette::PlaceholderText);
        ratesLayout->addWidget(m_ratesTitle);
        ratesLayout->addStretch();
        ratesLayout->addWidget(m_ratesCount);
        l->addWidget(m_ratesRow);
        m_ratesError = redCaption(u"ratesError"_s, box);
        l->addWidget(m_ratesError);
        m_refreshRates = button(u"refreshRates"_s, u"Actualiser"_s, box);
        auto *row = new QHBoxLayout;
        row->addWidget(m_refreshRates);
        row->addStretch();
        l->addLayout(row);
    }
    // 6. Mises a jour
    {
        auto [box, l] = section(u"sectionUpdates"_s, u"Mises à jour"_s);
        m_automaticUpdates =
            toggle(u"automaticUpdates"_s, u"Rechercher automatiquement les mises à jour"_s, box);
        l->addWidget(m_automaticUpdates);
        // Set again on each refresh(), since the text depends on whether the updater has a feed.
        m_updateHelp = helpLine(u"updateHelp"_s, m_s.updater->helpText(), box);
        l->addWidget(m_updateHelp);
        auto *row = new QHBoxLayout;
        m_checkNow = button(u"checkNow"_s, u"Rechercher maintenant"_s, box);
        m_version = new QLabel(u"Version "_s + appVersion(), box);
        m_version->setObjectName(u"version"_s);
        m_version->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(m_checkNow);
        row->addStretch();
        row->addWidget(m_version);
        l->addLayout(row);
    }
    // 7. Fichiers
    {
        auto [box, l] = section(u"sectionFiles"_s, u"Fichiers"_s);
        m_maskEnv = toggleWithHelp(
            l, box, u"maskEnvValues"_s, u"Masquer les valeurs des fichiers .env"_s,
            u"maskEnvHelp"_s,
            u"La valeur après = est masquée à l'écran ; elle reste copiée et enregistrée telle "
            "quelle. Une valeur se révèle au survol de sa ligne et quand le curseur y est. "
            "Bascule pour la seule fenêtre du fichier : "_s +
                keys(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_M) + u" (menu Fichier)."_s);
    }
    // 8. Raccourci global
    {
        auto [box, l] = section(u"sectionHotKeys"_s, u"Raccourci global"_s);
        auto *form = new QFormLayout;
        m_hotKeyForm = form;
        // Kept so that updateHotKeyPlaceholder() can tell when the layout changes the label.
        m_hotKeyPlaceholder = defaultHotKeyLabel();
        m_hotKey = new ShortcutRecorder(m_s.settings, ShortcutRecorder::Setting::hotKey,
                                        m_hotKeyPlaceholder, false, *m_s.layout, box);
        m_hotKey->setObjectName(u"hotKey"_s);
        form->addRow(u"Afficher / masquer Ondrel"_s, m_hotKey);
        m_hotKeyError = redLine(u"hotKeyError"_s, box);
        form->addRow(m_hotKeyError);
        m_captureHotKey =
            new ShortcutRecorder(m_s.settings, ShortcutRecorder::Setting::captureHotKey, u"Aucun"_s,
                                 true, *m_s.layout, box);
        m_captureHotKey->setObjectName(u"captureHotKey"_s);
        form->addRow(u"Capturer du texte à l’écran"_s, m_captureHotKey);
        m_captureHotKeyError = redLine(u"captureHotKeyError"_s, box);
        form->addRow(m_captureHotKeyError);
        l->addLayout(form);
        l->addWidget(helpLine(u"hotKeyHelp"_s,
                              u"Cliquez puis tapez la combinaison (avec Ctrl, Alt ou Super, ou "
                              "une touche F seule). "_s +
                                  keys({}, Qt::Key_Escape) +
                                  u" annule. La capture reconnaît le texte d’une zone de "
                                  "l’écran, en local, et l’insère dans la note."_s,
                              box));
    }
    // 9. Presse-papiers
    {
        auto [box, l] = section(u"sectionClipboard"_s, u"Presse-papiers"_s);
        m_clipboardHistory =
            toggle(u"clipboardHistory"_s, u"Historique des dernières copies"_s, box);
        l->addWidget(m_clipboardHistory);
        auto *form = new QFormLayout;
        m_clipboardLimit = new QComboBox(box);
        m_clipboardLimit->setObjectName(u"clipboardLimit"_s);
        // Each item carries its limit as data. refresh() finds it with findData(), and the
        // activated handler passes it to setClipboardLimit().
        for (int limit : ClipboardHistory::limits)
            m_clipboardLimit->addItem(QString::number(limit) + u" copies"_s, qint64(limit));
        form->addRow(u"Garder"_s, m_clipboardLimit);
        l->addLayout(form);
        l->addWidget(helpLine(u"clipboardHelp"_s,
                              u"Texte seulement, en mémoire : rien n’est écrit sur disque et "
                              "l’historique est vidé à la désactivation ou à la fermeture. Les "
                              "mots de passe copiés depuis un gestionnaire sont ignorés. "_s +
                                  KeyLabel::text(NoteCommand(NoteCommand::Clipboard).shortcut()) +
                                  u" pour l’ouvrir."_s,
                              box));
    }
    // 10. Notes
    {
        auto [box, l] = section(u"sectionNotes"_s, u"Notes"_s);
        auto *form = new QFormLayout;
        // One line, selectable; a read-only line edit scrolls instead of
        // wrapping a long path.
        m_notesPath = new QLineEdit(box);
        m_notesPath->setObjectName(u"notesPath"_s);
        m_notesPath->setReadOnly(true);
        m_notesPath->setFrame(false);
        form->addRow(u"Fichier"_s, m_notesPath);
        l->addLayout(form);
        m_revealNotes =
            button(u"revealNotes"_s, u"Afficher dans le gestionnaire de fichiers"_s, box);
        auto *row = new QHBoxLayout;
        row->addWidget(m_revealNotes);
        row->addStretch();
        l->addLayout(row);
        m_notesRevealError = redCaption(u"notesRevealError"_s, box);
        l->addWidget(m_notesRevealError);
        m_persistenceError = redLine(u"persistenceError"_s, box);
        l->addWidget(m_persistenceError);
    }
    // 11. Raccourcis
    {
        auto [box, l] = section(u"sectionShortcuts"_s, u"Raccourcis"_s);
        auto *form = new QFormLayout;
        form->setObjectName(u"shortcutsList"_s);
        // Clang 14 cannot capture a structured binding (C++20): a copy.
        auto addRow = [&, parent = box](const QString &title, const QString &value) {
            auto *v = new QLabel(value, parent);
            v->setObjectName(u"shortcutValue"_s);
            v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            form->addRow(title, v);
        };
        // One row per command in NoteCommand::all() order, showing that command's own shortcut
        // label.
        for (NoteCommand command : NoteCommand::all())
            addRow(command.title(), KeyLabel::text(command.shortcut()));
        addRow(u"Masquer le panneau"_s, keys({}, Qt::Key_Escape));
        addRow(u"Changer de note"_s, u"Glisser à deux doigts"_s);
        addRow(u"Continuer / terminer une liste"_s, keys({}, Qt::Key_Return));
        addRow(u"Indenter / désindenter un élément"_s,
               keys({}, Qt::Key_Tab) + u" / "_s + keys(Qt::ShiftModifier, Qt::Key_Tab));
        addRow(u"Cocher une case"_s, u"Clic sur [ ]"_s);
        addRow(u"Palette de mots-clés"_s, u"/ en début de ligne"_s);
        addRow(u"Copier un résultat"_s, u"Clic dans la colonne de droite"_s);
        addRow(u"Masquer / révéler les valeurs .env"_s,
               keys(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_M));
        l->addLayout(form);
    }
    // The final stretch keeps the sections at the top when the content is shorter than the window.
    column->addStretch();
}

std::function<void()> SettingsWindow::revealFailure(QLabel *label)
{
    // The answer may come after the window is gone.
    QPointer<QLabel> shown(label);
    // Used by both reveal buttons, each of which hides its label before asking, so an earlier
    // failure does not linger.
    return [shown] {
        if (!shown) return;
        shown->setText(noFileManagerText());
        shown->show();
    };
}

QString SettingsWindow::noFileManagerText()
{
    return u"Aucun gestionnaire de fichiers n’est installé."_s;
}

void SettingsWindow::createActions()
{
    // Closed by the keys that close a dialog or a document on Linux
    // desktops, as by its button: hidden, shown again as it was.
    auto *close = new QAction(u"Fermer"_s, this);
    close->setObjectName(u"closeSettingsAction"_s);
    close->setShortcuts({QKeySequence(Qt::Key_Escape),
                         QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_W))});
    // Active anywhere inside this window but not in the application's other windows.
    close->setShortcutContext(Qt::WindowShortcut);
    // close() goes through closeEvent(), which only hides.
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    // A click only triggers the action, and the action runs the work, so triggering the action
    // directly behaves like a click.
    auto action = [this](const QString &name, QPushButton *b, auto &&run) {
        auto *a = new QAction(b->text(), this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, run);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        addAction(a);
        return a;
    };
    action(u"openThemesAction"_s, m_openThemes, [this] {
        m_themesRevealError->hide();
        // May create the themes folder with its sample and reload the themes, which then rebuilds
        // the list here through themesChanged.
        m_s.themes->revealDirectory(revealFailure(m_themesRevealError));
    });
    // Reloading emits themesChanged and errorsChanged, which rebuild the combo and the error
    // labels.
    action(u"reloadThemesAction"_s, m_reloadThemes, [this] { m_s.themes->reload(); });
    action(u"refreshRatesAction"_s, m_refreshRates, [this] { m_s.rates->refreshNow(); });
    // The button is enabled only while a check may start, following canCheckForUpdatesChanged
    // through refresh().
    action(u"checkNowAction"_s, m_checkNow, [this] { m_s.updater->checkForUpdates(); });
    action(u"revealNotesAction"_s, m_revealNotes, [this] {
        m_notesRevealError->hide();
        // The path is read at click time, so it is always the current notes file.
        m_s.revealer->reveal(m_s.notes->filePath(), revealFailure(m_notesRevealError));
    });
}

void SettingsWindow::connectSignals()
{
    AppSettings *s = m_s.settings;
    // User edits: each writes its property once.
    connect(m_showInDock, &QCheckBox::toggled, s, &AppSettings::setShowInDock);
    connect(m_pinOnTop, &QCheckBox::toggled, s, &AppSettings::setPinOnTop);
    connect(m_blur, &QCheckBox::toggled, s, &AppSettings::setBlur);
    connect(m_markdown, &QCheckBox::toggled, s, &AppSettings::setMarkdown);
    connect(m_keywords, &QCheckBox::toggled, s, &AppSettings::setKeywords);
    connect(m_calculations, &QCheckBox::toggled, s, &AppSettings::setCalculations);
    connect(m_currencyRates, &QCheckBox::toggled, s, &AppSettings::setCurrencyRates);
    connect(m_maskEnv, &QCheckBox::toggled, s, &AppSettings::setMaskEnvValues);
    connect(m_clipboardHistory, &QCheckBox::toggled, s, &AppSettings::setClipboardHistory);
    // activated, unlike currentIndexChanged, fires only for a user's choice, so refresh() and
    // rebuildThemes() never write here.
    connect(m_clipboardLimit, &QComboBox::activated, this, [this](int index) {
        m_s.settings->setClipboardLimit(m_clipboardLimit->itemData(index).toLongLong());
    });
    connect(m_theme, &QComboBox::activated, this,
            [this](int index) { m_s.settings->setThemeID(m_theme->itemData(index).toString()); });
    // Fires at each step while dragging; position 875 stores 0.875.
    connect(m_opacity, &QSlider::valueChanged, this,
            [this](int value) { m_s.settings->setOpacity(value / double(sliderMax)); });
    connect(m_openAtLogin, &QCheckBox::toggled, this, &SettingsWindow::openAtLoginToggled);
    // Goes straight to the updater, whose own changed signal brings refresh() back.
    connect(m_automaticUpdates, &QCheckBox::toggled, m_s.updater,
            &Updater::setAutomaticallyChecksForUpdates);

    // Outside changes. Stored settings are read once held (defaultsChanged);
    // the transient error texts are announced before they are held, so they
    // are read once the assignment is over.
    connect(s, &AppSettings::defaultsChanged, this, [this](const QString &key) {
        // A themeID change rebuilds the combo, because the "theme not found" item depends on the
        // stored id.
        if (key == QLatin1StringView("themeID")) rebuildThemes();
        refresh();
    });
    connect(s, &AppSettings::hotKeyErrorChanged, this, &SettingsWindow::refresh,
            Qt::QueuedConnection);
    connect(s, &AppSettings::captureHotKeyErrorChanged, this, &SettingsWindow::refresh,
            Qt::QueuedConnection);
    connect(m_s.themes, &ThemeStore::themesChanged, this, &SettingsWindow::rebuildThemes);
    connect(m_s.themes, &ThemeStore::errorsChanged, this, &SettingsWindow::rebuildThemeErrors);
    connect(m_s.rates, &CurrencyRatesService::ratesChanged, this, &SettingsWindow::refresh);
    connect(m_s.rates, &CurrencyRatesService::lastErrorChanged, this, &SettingsWindow::refresh);
    connect(m_s.updater, &Updater::canCheckForUpdatesChanged, this, &SettingsWindow::refresh);
    connect(m_s.updater, &Updater::automaticallyChecksForUpdatesChanged, this,
            &SettingsWindow::refresh);
    connect(m_s.notes, &NoteController::persistenceErrorChanged, this, &SettingsWindow::refresh);
}

void SettingsWindow::rebuildThemes()
{
    // Blocked while the list is rebuilt, so clearing and reselecting emit no index signals.
    const QSignalBlocker block(m_theme);
    m_theme->clear();
    const QString current = m_s.settings->themeID();
    int selected = -1;
    for (const Theme &theme : m_s.themes->themes()) {
        // The count before adding is the index the new item receives.
        if (theme.id == current) selected = m_theme->count();
        m_theme->addItem(theme.name, theme.id);
    }
    // When no theme has the stored id, such as one whose file was deleted, an extra item keeps
    // that id selected. Its label says the system theme is used, matching ThemeStore::theme()'s
    // fallback.
    if (selected < 0) {
        selected = m_theme->count();
        m_theme->addItem(u"Système (thème introuvable)"_s, current);
    }
    m_theme->setCurrentIndex(selected);
}

void SettingsWindow::rebuildThemeErrors()
{
    // Deleting the labels also takes them out of their layout.
    qDeleteAll(m_themeErrors);
    m_themeErrors.clear();
    for (const QString &error : m_s.themes->errors()) {
        QLabel *label = redCaption(u"themeError"_s, this);
        label->setText(error);
        label->show();
        m_themeErrorsLayout->addWidget(label);
        m_themeErrors.append(label);
    }
}

void SettingsWindow::refresh()
{
    const AppSettings &s = *m_s.settings;
    // Blocked so that setting a box never reaches the setter connected to toggled.
    auto set = [](QCheckBox *box, bool on) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    };
    set(m_showInDock, s.showInDock());
    set(m_pinOnTop, s.pinOnTop());
    set(m_openAtLogin, m_loginEnabled);
    // Comes from setLoginItemState(), not from the settings.
    showText(m_loginError, m_loginErrorText);

    {
        const QSignalBlocker block(m_opacity);
        // Opacity 0.8 puts the slider at 800.
        m_opacity->setValue(int(std::lround(s.opacity() * sliderMax)));
    }
    m_opacityText->setText(percentText(s.opacity()));
    set(m_blur, s.blur());

    set(m_markdown, s.markdown());
    set(m_keywords, s.keywords());
    set(m_calculations, s.calculations());
    set(m_currencyRates, s.currencyRates());
    const auto &rates = m_s.rates->rates();
    m_ratesRow->setVisible(rates.has_value());
    if (rates) {
        m_ratesTitle->setText(u"Taux du "_s + rates->date);
        m_ratesCount->setText(QString::number(rates->perEuro.size()) + u" devises"_s);
    }
    showText(m_ratesError, m_s.rates->lastError());
    // The refresh button follows the currency toggle, whether or not rates are held.
    m_refreshRates->setEnabled(s.currencyRates());

    set(m_automaticUpdates, m_s.updater->automaticallyChecksForUpdates());
    // Without a feed the switch is disabled, and the help line below says why.
    m_automaticUpdates->setEnabled(m_s.updater->hasFeed());
    m_updateHelp->setText(m_s.updater->helpText());
    m_checkNow->setEnabled(m_s.updater->canCheckForUpdates());

    set(m_maskEnv, s.maskEnvValues());
    showText(m_hotKeyError, s.hotKeyError());
    showText(m_captureHotKeyError, s.captureHotKeyError());

    set(m_clipboardHistory, s.clipboardHistory());
    {
        const QSignalBlocker block(m_clipboardLimit);
        // findData() gives -1 when the held limit is not one of the offered items, which leaves no
        // item selected.
        m_clipboardLimit->setCurrentIndex(m_clipboardLimit->findData(s.clipboardLimit()));
    }
    m_clipboardLimit->setEnabled(s.clipboardHistory());

    m_notesPath->setText(m_s.notes->filePath());
    // With the cursor at the start, a long path shows its beginning.
    m_notesPath->setCursorPosition(0);
    const QString &persistence = m_s.notes->persistenceError();
    // An empty persistence error hides the line.
    showText(m_persistenceError,
             persistence.isEmpty() ? std::nullopt : std::optional<QString>(persistence));
}

void SettingsWindow::updateHotKeyPlaceholder()
{
    const QString label = defaultHotKeyLabel();
    // Nothing is rebuilt when the layout did not change the label.
    if (label == m_hotKeyPlaceholder) return;
    m_hotKeyPlaceholder = label;
    // The recorder takes its placeholder once: a new one replaces it.
    auto *recorder = new ShortcutRecorder(m_s.settings, ShortcutRecorder::Setting::hotKey, label,
                                          false, *m_s.layout, m_hotKey->parentWidget());
    recorder->setObjectName(u"hotKey"_s);
    // replaceWidget() hands back the layout item that held the old recorder. The item and the old
    // widget are deleted separately, and the new recorder takes their row.
    delete m_hotKeyForm->replaceWidget(m_hotKey, recorder);
    delete m_hotKey;
    m_hotKey = recorder;
}

void SettingsWindow::keyboardLayoutChanged()
{
    // A hidden window catches up when it is shown; a recording in progress
    // keeps its recorder.
    if (isVisible() && !m_hotKey->isRecording()) updateHotKeyPlaceholder();
}

void SettingsWindow::setLoginItemState(bool enabled, const std::optional<QString> &error)
{
    // An unchanged state skips the refresh.
    if (m_loginEnabled == enabled && m_loginErrorText == error) return;
    m_loginEnabled = enabled;
    m_loginErrorText = error;
    refresh();
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    // The keyboard layout may have changed since the last opening.
    updateHotKeyPlaceholder();
    // The session's autostart entry may have changed meanwhile, and a
    // compositor may have started or ended.
    Q_EMIT loginItemRefreshRequested();
    // The notice stays hidden when there is no window-system object to ask.
    m_noCompositor->setVisible(m_s.windows && !m_s.windows->isCompositing());
    refresh();
    QWidget::showEvent(event);
}

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    // Accepted but only hidden, so the controls keep their state and the next show runs
    // showEvent() again.
    event->accept();
    hide();
}
