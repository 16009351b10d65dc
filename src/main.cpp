// The application: one instance per user, started by the desktop or at
// login. The program's entry (launcher.cpp) loads this module and runs
// ondrel_main() unless it could hand the launch over to a running instance;
// a hand-over it began and the instance has not confirmed yet goes on here.

#include "app/services/NoteController.h"
#include "app/services/NotesFileLock.h"
#include "app/services/Updater.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/QuickHandOver.h"
#include "app/shell/SingleInstance.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

// What an update check found, for the user.
void showUpdateResult(const Updater::Result &result)
{
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Ondrel"));
    switch (result.kind) {
    case Updater::Result::NoFeed:
        box.setIcon(QMessageBox::Information);
        box.setText(QStringLiteral("Les mises à jour viennent du gestionnaire de paquets."));
        break;
    case Updater::Result::UpToDate:
        box.setIcon(QMessageBox::Information);
        box.setText(QStringLiteral("Ondrel est à jour."));
        break;
    case Updater::Result::Failed:
        box.setIcon(QMessageBox::Warning);
        box.setText(QStringLiteral("Recherche des mises à jour impossible : ") + result.error +
                    u'.');
        break;
    case Updater::Result::Available: {
        box.setIcon(QMessageBox::Information);
        box.setText(QStringLiteral("La version %1 d’Ondrel est disponible.")
                        .arg(result.release.version.toString()));
        QPushButton *open =
            box.addButton(QStringLiteral("Ouvrir sa page"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Plus tard"), QMessageBox::RejectRole);
        box.exec();
        if (box.clickedButton() == open) QDesktopServices::openUrl(result.release.page);
        return;
    }
    }
    box.exec();
}

// How long a launch waits for an instance that is starting before it says
// so; one that does not answer is told after SingleInstance::answerMs.
constexpr int startingNoticeMs = 5000;
// How often a launch that waits looks at the instance again.
constexpr int pollMs = 50;

// The program runs on X11 (through XWayland under Wayland) unless told
// otherwise; without a display a message goes to the standard error alone.
bool canShowWindows()
{
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY");
}

QtMessageHandler qtMessageHandler = nullptr;

// Without XDG_RUNTIME_DIR (su, ssh, some display managers) Qt says in
// English on the standard error, at start-up and later, that it uses its
// default folder: nothing is wrong then, and Ondrel falls back by itself.
// Every other message goes on, Qt's words about a runtime folder of the
// wrong owner or mode among them.
void dropRuntimeFolderNote(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg &&
        text.startsWith(QLatin1StringView("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    qtMessageHandler(type, context, text);
}

// Gives the application its window icon once a first window is on screen:
// the window manager takes the icon drawn at several sizes, up to 128
// pixels, which the first paint does not need. Windows shown earlier take
// it then.
class WindowIconAfterFirstExpose final : public QObject {
public:
    explicit WindowIconAfterFirstExpose(QObject *parent) : QObject(parent)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow *>(watched)->isExposed()) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/ondrel.svg")));
                deleteLater();
            });
        }
        return false;
    }
};

// The application object with the program's names and icon, and Qt's own
// dialogs and buttons in French ("Annuler", "Enregistrer").
std::unique_ptr<QApplication> makeApplication(int &argc, char **argv)
{
    if (!qtMessageHandler) qtMessageHandler = qInstallMessageHandler(dropRuntimeFolderNote);
    // Global hot keys, the clipboard poller and the keyboard layout speak X11;
    // under Wayland the application runs through XWayland.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondrel"));
    QApplication::setApplicationVersion(QStringLiteral(ONDREL_VERSION));
    QGuiApplication::setDesktopFileName(QLatin1StringView(AppDelegate::desktopId));
    new WindowIconAfterFirstExpose(app.get());
    // Closing the last window never quits: the application lives on in the
    // tray and behind its hot keys.
    QApplication::setQuitOnLastWindowClosed(false);
    auto *qtTranslation = new QTranslator(app.get());
    if (qtTranslation->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTranslation);
    return app;
}

// Writes "ondrel: <line>" on the standard error. Launched from the desktop,
// a program's standard error goes to a log nobody reads: when a window can
// be shown, also makes the application when missing and the window that
// says `text`, with `informative` under it, for the caller to show; null
// otherwise.
std::unique_ptr<QMessageBox> tellUser(const QString &line, QMessageBox::Icon icon,
                                      const QString &text, const QString &informative,
                                      std::unique_ptr<QApplication> &app, int &argc, char **argv)
{
    std::fprintf(stderr, "ondrel: %s\n", qUtf8Printable(line));
    if (!canShowWindows()) return nullptr;
    if (!app) app = makeApplication(argc, argv);
    auto box =
        std::make_unique<QMessageBox>(icon, QStringLiteral("Ondrel"), text, QMessageBox::Close);
    box->setInformativeText(informative);
    return box;
}

// Why a launch still waits, as far as the user is concerned.
enum class Delay {
    none,         // the instance answers at once, or is starting and not late yet
    starting,     // it holds the lock and prepares to serve
    notAnswering, // it is stopped, or listens without confirming
};

struct DelayText {
    QMessageBox::Icon icon;
    QString text;
    QString informative;
};

DelayText delayText(Delay delay)
{
    if (delay == Delay::notAnswering)
        return {QMessageBox::Warning, QStringLiteral("Ondrel est déjà ouvert mais ne répond pas."),
                QStringLiteral("Votre demande lui sera transmise dès qu’il répondra.")};
    return {QMessageBox::Information, QStringLiteral("Ondrel est en cours de démarrage."),
            QStringLiteral("Votre demande lui sera transmise dès qu’il sera prêt.")};
}

// Waits for the running instance: quietly while it starts, saying so once
// it is late, and saying that it does not answer only when it really does
// not (stopped, or listening without confirming). The window follows the
// instance's state and goes by itself once the instance confirms; closing
// it gives up (Waiting).
SingleInstance::Role waitForInstance(SingleInstance &instance,
                                     const SingleInstance::Request &request,
                                     std::unique_ptr<QApplication> &app, int &argc, char **argv)
{
    QElapsedTimer waited;
    waited.start();
    const auto delay = [&] {
        if (instance.isUnresponsive()) return Delay::notAnswering;
        return waited.hasExpired(startingNoticeMs) ? Delay::starting : Delay::none;
    };
    SingleInstance::Role role = instance.claim(request, SingleInstance::answerMs);
    Delay told = Delay::none;
    while (role == SingleInstance::Role::Waiting && (told = delay()) == Delay::none)
        role = instance.claim(request, pollMs);
    if (role != SingleInstance::Role::Waiting) return role;

    DelayText said = delayText(told);
    const std::unique_ptr<QMessageBox> box =
        tellUser(said.text, said.icon, said.text, said.informative, app, argc, argv);
    // A change of state is said again: on the standard error alone, or in
    // the window too.
    const auto follow = [&] {
        const Delay now = delay();
        if (now == Delay::none || now == told) return;
        told = now;
        said = delayText(now);
        std::fprintf(stderr, "ondrel: %s\n", qUtf8Printable(said.text));
        if (!box) return;
        box->setIcon(said.icon);
        box->setText(said.text);
        box->setInformativeText(said.informative);
    };
    if (!box) {
        while ((role = instance.claim(request, pollMs)) == SingleInstance::Role::Waiting)
            follow();
        return role;
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, box.get(), [&] {
        role = instance.claim(request, 0);
        if (role != SingleInstance::Role::Waiting)
            box->done(0);
        else
            follow();
    });
    poll.start(pollMs);
    box->exec();
    return role;
}

} // namespace

extern "C" Q_DECL_EXPORT int ondrel_main(int argc, char **argv,
                                         const QuickHandOver::Result *handOver)
{
    // Before any application object: a later launch hands over and ends.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    SingleInstance instance;
    if (handOver && handOver->status == QuickHandOver::Result::Status::unanswered)
        instance.adoptConnection(handOver->socket, handOver->sent);
    const SingleInstance::Request request{
        SingleInstance::absolutePaths(arguments, QDir::currentPath()),
        qgetenv("DESKTOP_STARTUP_ID")};
    std::unique_ptr<QApplication> app;
    switch (waitForInstance(instance, request, app, argc, argv)) {
    case SingleInstance::Role::First:
        break;
    case SingleInstance::Role::HandedOver:
        return 0;
    case SingleInstance::Role::Waiting:
        return 1;
    case SingleInstance::Role::Failed: {
        // Running on alone would make a second instance that no later launch
        // finds, and that would not find this one.
        const QString cannotStart = QStringLiteral("Ondrel ne peut pas démarrer.");
        const QString why = instance.failure() + u'.';
        if (const auto box = tellUser(cannotStart + u' ' + why, QMessageBox::Critical, cannotStart,
                                      why, app, argc, argv))
            box->exec();
        return 1;
    }
    }
    // The notes file has one writer, whatever instance folder it was reached
    // from; a large one is read and decoded while the interface is built.
    auto notesLock = std::make_unique<NotesFileLock>(NoteRepository::filePathFromEnvironment());
    NoteController::PendingLoad notesLoad = AppDelegate::loadNotesAhead(*notesLock);
    if (!app) app = makeApplication(argc, argv);

    AppDelegate::Environment environment = AppDelegate::systemEnvironment();
    environment.notesLock = std::move(notesLock);
    environment.notesLoad = std::move(notesLoad);
    AppDelegate delegate(std::move(environment));
    QObject::connect(&delegate, &AppDelegate::updateResultToShow, &delegate, showUpdateResult,
                     Qt::QueuedConnection);
    delegate.serve(instance);
    delegate.launch();
    // A first launch opens its own files once the panel is shown.
    if (!request.paths.isEmpty()) delegate.openRequested(request.paths);
    // Only now, with the event loop about to run, may later launches
    // connect: an instance that listens answers at once, and one that does
    // not answer is stopped or stuck, which they can tell from one that
    // starts.
    instance.listen();
    return QApplication::exec();
}
