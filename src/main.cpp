// The application: one instance per user, started by the desktop or at
// login. The program's entry (launcher.cpp) loads this module and runs
// ondrel_main() unless it could hand the launch over to a running instance.

#include "app/services/NoteController.h"
#include "app/services/Updater.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/SingleInstance.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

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

} // namespace

extern "C" Q_DECL_EXPORT int ondrel_main(int argc, char **argv)
{
    // Before any application object: a later launch hands over and ends.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    SingleInstance instance;
    const SingleInstance::Request request{
        SingleInstance::absolutePaths(arguments, QDir::currentPath()),
        qgetenv("DESKTOP_STARTUP_ID")};
    const SingleInstance::Role role = instance.claim(request);
    if (role == SingleInstance::Role::HandedOver) return 0;
    // A large notes file is read and decoded while the interface is built.
    NoteController::PendingLoad notesLoad =
        NoteController::loadAhead(NoteRepository(NoteRepository::filePathFromEnvironment()));

    // Global hot keys, the clipboard poller and the keyboard layout speak X11;
    // under Wayland the application runs through XWayland.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondrel"));
    QApplication::setApplicationVersion(QStringLiteral(ONDREL_VERSION));
    QGuiApplication::setDesktopFileName(QLatin1StringView(AppDelegate::desktopId));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/ondrel.svg")));
    // Closing the last window never quits: the application lives on in the
    // tray and behind its hot keys.
    QApplication::setQuitOnLastWindowClosed(false);

    // Qt's own dialogs and buttons in French ("Annuler", "Enregistrer").
    QTranslator qtTranslation;
    if (qtTranslation.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);

    AppDelegate::Environment environment = AppDelegate::systemEnvironment();
    environment.notesLoad = std::move(notesLoad);
    AppDelegate delegate(std::move(environment));
    QObject::connect(&delegate, &AppDelegate::updateResultToShow, &delegate, showUpdateResult,
                     Qt::QueuedConnection);
    if (role == SingleInstance::Role::First) {
        delegate.serve(instance);
        instance.listen();
    }
    delegate.launch();
    // A first launch opens its own files once the panel is shown.
    if (!request.paths.isEmpty()) delegate.openRequested(request.paths);
    return app.exec();
}
