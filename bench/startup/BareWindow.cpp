// The bare Qt window that scripts/measure-startup puts beside the program's
// launch: an application with one QPlainTextEdit of the panel's size, shown
// at once. Its first exposure is stamped on the monotonic clock on the
// standard error, as the program stamps its panel's.
#include <QApplication>
#include <QPlainTextEdit>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace {

class FirstExpose final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::fprintf(
                stderr, "Fenêtre à l’écran, horloge monotone %lld ns\n",
                qlonglong(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QPlainTextEdit edit;
    edit.resize(420, 460); // NotePanel::defaultSize
    FirstExpose stamp;
    edit.winId();
    edit.windowHandle()->installEventFilter(&stamp);
    edit.show();
    return QApplication::exec();
}
