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
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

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

// How long a launch waits for a busy instance before it says so.
constexpr int patienceMs = 2000;

// The program runs on X11 (through XWayland under Wayland) unless told
// otherwise; without a display a message goes to the standard error alone.
bool canShowWindows()
{
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY");
}

// The application object with the program's names and icon, and Qt's own
// dialogs and buttons in French ("Annuler", "Enregistrer").
std::unique_ptr<QApplication> makeApplication(int &argc, char **argv)
{
    // Global hot keys, the clipboard poller and the keyboard layout speak X11;
    // under Wayland the application runs through XWayland.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondrel"));
    QApplication::setApplicationVersion(QStringLiteral(ONDREL_VERSION));
    QGuiApplication::setDesktopFileName(QLatin1StringView(AppDelegate::desktopId));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/ondrel.svg")));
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

// Waits for the running instance, saying after a while that it does not
// answer. The window goes by itself once the instance confirms; closing it
// gives up (Waiting).
SingleInstance::Role waitForInstance(SingleInstance &instance,
                                     const SingleInstance::Request &request,
                                     std::unique_ptr<QApplication> &app, int &argc, char **argv)
{
    SingleInstance::Role role = instance.claim(request, patienceMs);
    if (role != SingleInstance::Role::Waiting) return role;
    const QString notAnswering = QStringLiteral("Ondrel est déjà ouvert mais ne répond pas.");
    const std::unique_ptr<QMessageBox> box = tellUser(
        notAnswering, QMessageBox::Warning, notAnswering,
        QStringLiteral("Votre demande lui sera transmise dès qu’il répondra."), app, argc, argv);
    if (!box) return instance.claim(request, -1);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, box.get(), [&] {
        role = instance.claim(request, 0);
        if (role != SingleInstance::Role::Waiting) box->done(0);
    });
    poll.start(50);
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
    instance.listen();
    delegate.launch();
    // A first launch opens its own files once the panel is shown.
    if (!request.paths.isEmpty()) delegate.openRequested(request.paths);
    return QApplication::exec();
}
