// ondrel-screenshots OUTDIR [LOOK...]: shoots every window of the application
// as a user sees it, in each look (a theme on a light or a dark desktop), into
// OUTDIR/<look>-<window>.png. scripts/screenshots runs it offscreen.
//
// The windows are the real ones, made by the application object over the
// platform fakes, private preference files and a notes file of its own: the
// panel (a note with Markdown, results and a sum), the "/" keyword palette
// over it, the search overlay in both modes, the clipboard picker, the panel
// of a second instance with its read-only line, the tray menu, the settings
// window (the visible part, the whole form and the shortcut recorder
// listening), a .env file, a JSON file with the find bar, a JSON file with an
// error, and the message boxes of the text-file windows (unsaved changes, a
// file that cannot be opened). A translucent panel is drawn over a backdrop,
// as a compositor would show it; a menu over the window it opens from.

#include "app/editor/FindBar.h"
#include "app/editor/KeywordPalette.h"
#include "app/editor/NoteEditor.h"
#include "app/editor/PlainTextView.h"
#include "app/files/DocumentPrompts.h"
#include "app/files/OndrelDocumentController.h"
#include "app/files/TextFileDocument.h"
#include "app/files/TextFileView.h"
#include "app/files/TextFileWindow.h"
#include "app/panel/NotePanel.h"
#include "app/panel/NotePanelController.h"
#include "app/panel/SearchModel.h"
#include "app/services/AppSettings.h"
#include "app/services/ClipboardMonitor.h"
#include "app/settings/SettingsWindow.h"
#include "app/settings/ShortcutRecorder.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DelegateFixture.h"
#include "app/shell/StatusItemController.h"
#include "core/notes/NoteRepository.h"
#include "fakes/FakeColorSchemeSource.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace {

struct Look {
    QString name;
    QString themeID;
    bool darkDesktop = false;
};

const QList<Look> &allLooks()
{
    static const QList<Look> looks{
        {QStringLiteral("system-light"), QStringLiteral("system"), false},
        {QStringLiteral("system-dark"), QStringLiteral("system"), true},
        {QStringLiteral("paper"), QStringLiteral("paper"), false},
        {QStringLiteral("sepia"), QStringLiteral("sepia"), false},
        {QStringLiteral("ondrel"), QStringLiteral("tavirel"), true},
        {QStringLiteral("midnight"), QStringLiteral("midnight"), true},
        // A dark theme chosen on a light desktop: the panel's colours are
        // its own, unlike the application's.
        {QStringLiteral("midnight-light-desktop"), QStringLiteral("midnight"), false},
    };
    return looks;
}

const char noteText[] = "somme\n"
                        "## Budget de **mars**\n"
                        "- loyer 950\n"
                        "- courses 212,70\n"
                        "- [x] électricité 50\n"
                        "vacances = 3 * 120\n"
                        "> *Rappel* : le `forfait` change en avril\n"
                        "Voir [le site](https://example.org) avant\n"
                        "\tindenté d’une tabulation\n";

const char envText[] = "# Connexion à la base\n"
                       "DATABASE_URL=postgres://app:s3cret@localhost/app\n"
                       "API_KEY='sk-live-1234567890'\n"
                       "DEBUG=false\n"
                       "PORT=8080\n";

const char jsonText[] = "{\n"
                        "  \"name\": \"ondrel\",\n"
                        "  \"version\": \"0.1.0\",\n"
                        "  \"private\": true,\n"
                        "  \"scripts\": {\n"
                        "    \"test\": \"ctest\",\n"
                        "    \"build\": \"cmake --build build\"\n"
                        "  },\n"
                        "  \"count\": 42,\n"
                        "  \"tags\": [\"notes\", \"calcul\", null]\n"
                        "}\n";

// A comma missing after "version".
const char jsonErrorText[] = "{\n"
                             "  \"name\": \"ondrel\",\n"
                             "  \"version\": \"0.1.0\"\n"
                             "  \"private\": true\n"
                             "}\n";

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// The notes file: an older plain note, then the current one.
QByteArray notesFile()
{
    const auto at = [](const char *time) {
        return QDateTime::fromString(QLatin1StringView(time), Qt::ISODate);
    };
    const QList<Note> notes{
        Note(QUuid(QStringLiteral("6F1C1E2A-4B1D-4A4B-9C7E-1A2B3C4D5E6F")),
             QStringLiteral("Idées de cadeaux\n- un livre\n- un carnet"),
             at("2025-03-01T09:00:00Z"), at("2025-03-10T18:00:00Z")),
        Note(QUuid(QStringLiteral("0D9F4C2B-8E3A-4F5B-A1C2-3D4E5F607182")),
             QString::fromUtf8(noteText), at("2025-03-01T09:00:00Z"), at("2025-03-12T08:30:00Z")),
    };
    return NoteRepository::encode(notes, notes.last().id);
}

void settle(int milliseconds = 150)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (clock.elapsed() < milliseconds);
}

// What a compositor shows behind a translucent window: a desktop picture.
QImage backdrop(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(0x3b, 0x6e, 0x8f));
    sky.setColorAt(1, QColor(0xd9, 0x8c, 0x5f));
    p.fillRect(image.rect(), sky);
    p.setPen(QColor(255, 255, 255, 150));
    for (int x = -size.height(); x < size.width(); x += 28)
        p.drawLine(x, size.height(), x + size.height(), 0);
    return image;
}

bool save(const QImage &image, const QString &dir, const Look &look, const QString &what)
{
    const QString path = dir + u'/' + look.name + u'-' + what + QStringLiteral(".png");
    if (!image.save(path)) {
        std::fprintf(stderr, "ondrel-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

QImage shoot(QWidget *widget, bool overBackdrop)
{
    settle();
    const QPixmap grabbed = widget->grab();
    QImage image = grabbed.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!overBackdrop) return image;
    QImage out = backdrop(image.size() / image.devicePixelRatio());
    out.setDevicePixelRatio(image.devicePixelRatio());
    QPainter p(&out);
    p.drawImage(QPoint(), image);
    return out;
}

// A key typed into `widget`, as the keyboard would.
void typeKey(QWidget *widget, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// A popup drawn over the window it opens from, where it opens.
QImage over(const QImage &window, const QImage &popup, QPoint at)
{
    QImage out = window.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.drawImage(at, popup);
    return out;
}

// A menu as it shows once open.
QImage shootMenu(QMenu *menu)
{
    menu->popup(QPoint(0, 0));
    settle();
    const QImage image = menu->grab().toImage();
    menu->hide();
    return image;
}

// The whole settings form, every section, as if the window were tall enough.
QImage shootWholeForm(SettingsWindow *window)
{
    auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    QWidget *content = scroll ? scroll->widget() : window;
    settle();
    return content->grab().toImage();
}

int shootLook(const Look &look, const QString &outDir)
{
    QApplication::setPalette(QApplication::style()->standardPalette());
    DelegateFixture fixture;
    // The settings show the notes file: in a folder named as the program's own.
    const QString notesPath = fixture.path(QStringLiteral("Ondrel/notes.json"));
    qputenv("ONDREL_NOTES_FILE", notesPath.toLocal8Bit());
    writeFile(notesPath, notesFile());
    const QString envPath = fixture.path(QStringLiteral("projet/.env"));
    const QString jsonPath = fixture.path(QStringLiteral("projet/package.json"));
    const QString jsonErrorPath = fixture.path(QStringLiteral("projet/erreur.json"));
    writeFile(envPath, envText);
    writeFile(jsonPath, jsonText);
    writeFile(jsonErrorPath, jsonErrorText);

    // A dark desktop says so through the settings portal, as GNOME and KDE do.
    auto scheme = std::make_unique<FakeColorSchemeSource>();
    scheme->setScheme(look.darkDesktop ? ColorSchemeSource::Scheme::dark
                                       : ColorSchemeSource::Scheme::light);
    fixture.colorScheme = std::move(scheme);
    // A chosen show/hide key (Ctrl+Alt+N), so that its recorder offers to go
    // back to the default; "a" is the key of code 0, as on a QWERTY or AZERTY
    // board.
    const std::unique_ptr<AppDelegate> delegate = fixture.make(
        {{QStringLiteral("themeID"), look.themeID},
         {QStringLiteral("opacity"), 0.9},
         {QStringLiteral("clipboardHistory"), true},
         {QStringLiteral("hotKey"), QStringLiteral("{\"keyCode\":45,\"modifiers\":2304}")}},
        {{0, QStringLiteral("a")}, {45, QStringLiteral("n")}});
    fixture.windows->compositing = true;
    delegate->launch();
    for (const char *text : {"https://example.org/ondrel",
                             "Réunion jeudi 14 h\nsalle B, apporter le rapport "
                             "trimestriel et les chiffres de mars, puis la suite",
                             "42 €"}) {
        fixture.clipboard->copyText(QString::fromUtf8(text));
        delegate->clipboard().poll();
    }

    NotePanelController *panel = delegate->panel();
    if (!panel) {
        std::fprintf(stderr, "ondrel-screenshots: no panel\n");
        return 1;
    }
    panel->panel()->resize(NotePanel::defaultSize);
    panel->show();
    settle(400);
    bool ok = save(shoot(panel->panel(), true), outDir, look, QStringLiteral("panel"));

    delegate->perform(NoteCommand::Search);
    settle();
    panel->search()->setQuery(QStringLiteral("e"));
    ok &= save(shoot(panel->panel(), true), outDir, look, QStringLiteral("search-notes"));
    delegate->perform(NoteCommand::Clipboard);
    ok &= save(shoot(panel->panel(), true), outDir, look, QStringLiteral("search-clipboard"));
    panel->search()->setSelection(1);
    ok &= save(shoot(panel->panel(), true), outDir, look, QStringLiteral("clipboard-picker"));
    panel->search()->setActive(false);

    // The keyword palette, typed on the note's last, empty line.
    PlainTextView *text = panel->textView();
    QImage palette;
    QPoint paletteAt;
    text->setPalettePresenter([&](KeywordPalette *menu, QPoint pos, QWidget *view) {
        menu->ensurePolished();
        menu->adjustSize();
        palette = menu->grab().toImage();
        paletteAt = view->mapTo(panel->panel(), pos);
    });
    panel->show();
    settle();
    text->moveCursor(QTextCursor::End);
    typeKey(text, Qt::Key_Slash, QStringLiteral("/"));
    if (!palette.isNull())
        ok &= save(over(shoot(panel->panel(), true), palette, paletteAt), outDir, look,
                   QStringLiteral("keyword-palette"));
    typeKey(text, Qt::Key_Backspace, QString());
    text->setPalettePresenter(KeywordPalette::popUp);

    ok &=
        save(shootMenu(delegate->statusItem()->menu()), outDir, look, QStringLiteral("tray-menu"));

    // A second instance on the same notes shows them read-only and says who
    // writes them.
    {
        auto otherScheme = std::make_unique<FakeColorSchemeSource>();
        otherScheme->setScheme(look.darkDesktop ? ColorSchemeSource::Scheme::dark
                                                : ColorSchemeSource::Scheme::light);
        fixture.colorScheme = std::move(otherScheme);
        const std::unique_ptr<AppDelegate> other = fixture.make();
        fixture.windows->compositing = true;
        other->launch();
        if (NotePanelController *otherPanel = other->panel()) {
            otherPanel->panel()->resize(NotePanel::defaultSize);
            otherPanel->show();
            settle(400);
            ok &= save(shoot(otherPanel->panel(), true), outDir, look,
                       QStringLiteral("panel-read-only"));
            otherPanel->panel()->hide();
        }
    }

    delegate->showSettings();
    SettingsWindow *settings = delegate->settingsWindow();
    ok &= save(shoot(settings, false), outDir, look, QStringLiteral("settings"));
    ok &= save(shootWholeForm(settings), outDir, look, QStringLiteral("settings-form"));
    auto *recorder = settings->findChild<ShortcutRecorder *>(QStringLiteral("captureHotKey"));
    if (recorder) {
        recorder->start();
        settle();
        QWidget *section = recorder->parentWidget();
        ok &= save(section->grab().toImage(), outDir, look, QStringLiteral("recorder"));
        recorder->stop();
    }
    settings->hide();

    OndrelDocumentController &documents = delegate->documents();
    documents.openFile(envPath);
    documents.openFile(jsonPath);
    documents.openFile(jsonErrorPath);
    // The JSON check reports after a pause.
    settle(800);
    for (TextFileWindow *window : documents.windows()) {
        window->resize(640, 400);
        for (TextFileDocument *document : window->documents()) {
            window->showDocument(document);
            const QString name = document->fileName();
            const QString what = name == QStringLiteral(".env") ? QStringLiteral("file-env")
                                 : name == QStringLiteral("erreur.json")
                                     ? QStringLiteral("file-json-error")
                                     : QStringLiteral("file-json");
            ok &= save(shoot(window, false), outDir, look, what);
            if (what == QStringLiteral("file-json")) {
                NoteEditor *editor = window->viewFor(document)->editor();
                editor->showFindBar();
                if (auto *field = editor->findBar()->findChild<QLineEdit *>()) {
                    field->setText(QStringLiteral("build"));
                    Q_EMIT field->textEdited(field->text());
                }
                ok &= save(shoot(window, false), outDir, look, QStringLiteral("find-bar"));
            }
        }
    }
    // The questions and alerts of the text-file windows, as they show.
    if (TextFileWindow *window = documents.windows().value(0)) {
        const std::unique_ptr<QMessageBox> review(
            DocumentPrompts::makeReviewBox(window, QStringLiteral("package.json")));
        review->show();
        ok &= save(shoot(review.get(), false), outDir, look, QStringLiteral("message-review"));
        review->hide();
        const std::unique_ptr<QMessageBox> alert(DocumentPrompts::makeAlert(
            window, TextFileDocument::openFailureText(), TextFileDocument::binaryReason()));
        alert->show();
        ok &= save(shoot(alert.get(), false), outDir, look, QStringLiteral("message-alert"));
        alert->hide();
    }
    documents.closeAll();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTranslator qtTranslation;
    if (qtTranslation.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);
    const QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: ondrel-screenshots OUTDIR [LOOK...]\nlooks:");
        for (const Look &look : allLooks())
            std::fprintf(stderr, " %s", qPrintable(look.name));
        std::fprintf(stderr, "\n");
        return 2;
    }
    const QString outDir = QDir(args.first()).absolutePath();
    QDir().mkpath(outDir);
    const QStringList wanted = args.mid(1);
    int status = 0;
    for (const Look &look : allLooks()) {
        if (!wanted.isEmpty() && !wanted.contains(look.name)) continue;
        status |= shootLook(look, outDir);
    }
    return status;
}
