// Owns the CLIPBOARD (or, with --primary, the PRIMARY) selection of the X
// display with the given formats, as another application would, and serves
// it until it loses the selection or is killed. Unlike xclip it offers any
// number of formats, so it can make a password manager's copy.
//
// Usage: ondrel-clipboard-owner [--primary] FORMAT=VALUE...
// Prints "owned" on stdout once it owns the selection.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QClipboard::Mode mode = QClipboard::Clipboard;
    auto *data = new QMimeData;
    const QStringList args = app.arguments().mid(1);
    for (const QString &arg : args) {
        if (arg == QLatin1StringView("--primary")) {
            mode = QClipboard::Selection;
            continue;
        }
        const qsizetype eq = arg.indexOf(u'=');
        if (eq <= 0) {
            std::fprintf(stderr, "expected FORMAT=VALUE, got %s\n", qPrintable(arg));
            return 2;
        }
        data->setData(arg.left(eq), arg.sliced(eq + 1).toUtf8());
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, mode);
    const bool owns =
        mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
    if (!owns) {
        std::fprintf(stderr, "could not own the selection\n");
        return 1;
    }
    QObject::connect(clipboard, &QClipboard::changed, &app, [&](QClipboard::Mode changed) {
        const bool stillOwns = changed == QClipboard::Clipboard ? clipboard->ownsClipboard()
                                                                : clipboard->ownsSelection();
        if (changed == mode && !stillOwns) app.exit(0);
    });
    std::printf("owned\n");
    std::fflush(stdout);
    return app.exec();
}
