// The settings file as the user (or another program) may have written it:
// any INI text is read without a crash, every value lands in its range, and
// what was read, written back by assigning each preference its own value,
// reads the same at the next launch.
#include "FuzzCheck.h"
#include "app/services/AppSettings.h"
#include "core/desktop/ClipboardHistory.h"
#include "platform/KeyboardLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// No key types anything: the default hot key is never needed here.
class NoKeyboardLayout final : public KeyboardLayout {
public:
    std::optional<quint32> keyCode(const QString &) const override { return std::nullopt; }
    std::optional<QString> character(quint32) const override { return std::nullopt; }
};

// A file at a path no QSettings of this process has opened: QSettings keeps
// the values of a path it has seen, typed, for the life of the process.
QString freshFile(const QByteArray &ini)
{
    // In memory where the system has a place for it: the store syncs every
    // file it writes to the disk.
    static const QTemporaryDir dir((QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                        ? QStringLiteral("/dev/shm")
                                        : QDir::tempPath()) +
                                   QStringLiteral("/fuzz-settings-XXXXXX"));
    static int files = 0;
    const QString path = dir.filePath(QStringLiteral("settings-%1.conf").arg(++files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(ini) != ini.size()) fail("cannot write");
    return path;
}

using Values = std::tuple<bool, bool, bool, bool, bool, bool, std::optional<KeyShortcut>,
                          std::optional<KeyShortcut>, QString, double, bool, bool, qint64, bool>;

Values values(const AppSettings &s)
{
    return {s.showInDock(),     s.pinOnTop(),      s.markdown(), s.keywords(),
            s.calculations(),   s.currencyRates(), s.hotKey(),   s.captureHotKey(),
            s.themeID(),        s.opacity(),       s.blur(),     s.clipboardHistory(),
            s.clipboardLimit(), s.maskEnvValues()};
}

} // namespace

// A value written as @Variant(...) is read by Qt's own deserialisation,
// which sizes some allocations from the counts it reads: a few bytes ask for
// tens of gigabytes, which the C library refuses or leaves untouched at once
// but AddressSanitizer takes seconds to map. Such requests fail here too.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=2048";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As in the program, values are read once the application object exists:
    // a value written as @Variant(...) may be of a type of Qt GUI (a cursor,
    // a pixmap), which needs it. Qt's warnings about unreadable values would
    // bury the fuzzer's output.
    static const bool ready = [] {
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
        });
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz-settings";
        static char *argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
        return true;
    }();
    (void)ready;
    static const NoKeyboardLayout layout;
    const QString path =
        freshFile(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QByteArray written;
    Values first;
    bool roundTrip = true;
    {
        QSettings store(path, QSettings::IniFormat);
        AppSettings settings(&store, layout);
        if (!(settings.opacity() >= 0.35 && settings.opacity() <= 1.0))
            fail("opacity out of range");
        if (std::find(ClipboardHistory::limits.begin(), ClipboardHistory::limits.end(),
                      settings.clipboardLimit()) == ClipboardHistory::limits.end())
            fail("clipboard limit not offered");
        first = values(settings);
        // Under a "[]" header QSettings lists a key as "/name" and does not
        // find it as "name", but writes it back as "name": such a file gives
        // a preference one value at this launch and another at the next.
        // Left to Qt; the round trip is checked on every other file.
        const QStringList keys = store.allKeys();
        roundTrip = std::none_of(keys.begin(), keys.end(),
                                 [](const QString &key) { return key.startsWith(u'/'); });
        settings.setShowInDock(settings.showInDock());
        settings.setPinOnTop(settings.pinOnTop());
        settings.setMarkdown(settings.markdown());
        settings.setKeywords(settings.keywords());
        settings.setCalculations(settings.calculations());
        settings.setCurrencyRates(settings.currencyRates());
        settings.setHotKey(settings.hotKey());
        settings.setCaptureHotKey(settings.captureHotKey());
        settings.setThemeID(settings.themeID());
        settings.setOpacity(settings.opacity());
        settings.setBlur(settings.blur());
        settings.setClipboardHistory(settings.clipboardHistory());
        settings.setClipboardLimit(settings.clipboardLimit());
        settings.setMaskEnvValues(settings.maskEnvValues());
        store.sync();
        QFile f(path);
        if (store.status() == QSettings::NoError && f.open(QIODevice::ReadOnly))
            written = f.readAll();
    }
    QFile::remove(path);
    if (written.isEmpty() || !roundTrip) return 0; // a file QSettings could not write back
    const QString again = freshFile(written);
    {
        QSettings store(again, QSettings::IniFormat);
        const AppSettings settings(&store, layout);
        if (values(settings) != first) fail("a value written back reads differently");
    }
    QFile::remove(again);
    return 0;
}
