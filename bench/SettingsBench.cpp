// The settings window: its first opening builds eleven sections; later
// openings show the kept window again.
#include "BenchStubs.h"

#include "app/services/AppSettings.h"
#include "app/services/ClipboardMonitor.h"
#include "app/services/CurrencyRatesService.h"
#include "app/services/NoteController.h"
#include "app/services/ThemeStore.h"
#include "app/services/Updater.h"
#include "app/settings/SettingsWindow.h"
#include "app/shell/LoginItem.h"
#include "platform/AutostartService.h"
#include "platform/ClipboardSource.h"
#include "platform/FileRevealer.h"
#include "platform/KeyboardLayout.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Maps only the text "a" to key code 0 and back; any other text or code gives none.
struct QwertyA final : KeyboardLayout {
    std::optional<quint32> keyCode(const QString &text) const override
    {
        return text == QLatin1StringView("a") ? std::optional<quint32>(0) : std::nullopt;
    }
    std::optional<QString> character(quint32 code) const override
    {
        return code == 0 ? std::optional<QString>(QStringLiteral("a")) : std::nullopt;
    }
};

// The members declared before the pointers are built first and destroyed last, so the layout,
// stubs and store outlive every service that holds them.
struct Services {
    Services()
    {
        // Settings go to an INI file in a fresh temporary folder, so each Services starts from
        // empty files.
        store = std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")),
                                            QSettings::IniFormat);
        settings = std::make_unique<AppSettings>(store.get(), layout);
        notes = std::make_unique<NoteController>(
            NoteRepository(dir.filePath(QStringLiteral("notes.json"))));
        rates = std::make_unique<CurrencyRatesService>(dir.filePath(QStringLiteral("rates.json")));
        themes = std::make_unique<ThemeStore>(dir.filePath(QStringLiteral("Themes")), revealer);
        clipboard = std::make_unique<ClipboardMonitor>(source);
        loginItem = std::make_unique<LoginItem>(autostart);
        // The updater writes to the same store as AppSettings.
        updater = std::make_unique<Updater>(Updater::Options{}, store.get());
    }
    // Hands out raw pointers, so this Services must outlive the window; the login item is not
    // among them and is attached with showIn.
    SettingsWindow::Services forWindow()
    {
        SettingsWindow::Services s;
        s.settings = settings.get();
        s.notes = notes.get();
        s.rates = rates.get();
        s.themes = themes.get();
        s.clipboard = clipboard.get();
        s.updater = updater.get();
        s.revealer = &revealer;
        s.layout = &layout;
        return s;
    }
    QTemporaryDir dir;
    QwertyA layout;
    NoClipboard source;
    NoRevealer revealer;
    NoAutostart autostart;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<NoteController> notes;
    std::unique_ptr<CurrencyRatesService> rates;
    std::unique_ptr<ThemeStore> themes;
    std::unique_ptr<ClipboardMonitor> clipboard;
    std::unique_ptr<LoginItem> loginItem;
    std::unique_ptr<Updater> updater;
};

// Built, shown and painted once.
void BM_SettingsFirstOpening(benchmark::State &state)
{
    Services services;
    for (auto _ : state) {
        // A fresh window each turn, destroyed at the end of the loop body, so its teardown is
        // timed too.
        SettingsWindow window(services.forWindow());
        services.loginItem->showIn(window);
        window.show();
        // grab renders the window into a pixmap, forcing a full paint inside the timed turn.
        window.grab();
        // Delivers the events that show and grab posted, so their handling is timed as well.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SettingsFirstOpening)->Unit(benchmark::kMillisecond)->Iterations(10);

// The kept window hidden and shown again.
void BM_SettingsReopening(benchmark::State &state)
{
    Services services;
    // Built and shown once before the loop; that first opening is not timed.
    SettingsWindow window(services.forWindow());
    services.loginItem->showIn(window);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        // Only hides the window, which stays built for the next show.
        window.close();
        window.show();
        window.grab();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SettingsReopening)->Unit(benchmark::kMillisecond);

} // namespace
