#pragma once

#include "app/shell/AppDelegate.h"
#include "fakes/FakeAutostartService.h"
#include "fakes/FakeClipboardSource.h"
#include "fakes/FakeFileRevealer.h"
#include "fakes/FakeHotKeyService.h"
#include "fakes/FakeKeyboardLayout.h"
#include "fakes/FakeRegionTool.h"
#include "fakes/FakeTextRecognizer.h"
#include "fakes/FakeWindowSystem.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

// An AppDelegate over fakes, private preference files and a notes file in a
// folder of its own (ONDREL_NOTES_FILE), for the shell's tests and the
// screenshots. Keeps the fakes of the last delegate made; the delegate owns
// them.
class DelegateFixture {
public:
    DelegateFixture()
        : m_defaults(path(QStringLiteral("prefs.conf")), QSettings::IniFormat),
          m_updateState(path(QStringLiteral("updates.conf")), QSettings::IniFormat)
    {
        qputenv("ONDREL_NOTES_FILE", path(QStringLiteral("elsewhere/notes.json")).toLocal8Bit());
        rates.baseUrl = QUrl(QStringLiteral("https://127.0.0.1:1"));
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QSettings &defaults() { return m_defaults; }

    // A delegate whose preferences hold `stored`, over a keyboard that types
    // `layoutKeys` (key code → text). It takes the backends a test set
    // below, else fakes (no colour scheme at all).
    std::unique_ptr<AppDelegate> make(const QVariantMap &stored = {},
                                      const QMap<quint32, QString> &layoutKeys = {})
    {
        for (auto it = stored.begin(); it != stored.end(); ++it)
            m_defaults.setValue(it.key(), it.value());
        AppDelegate::Environment environment;
        environment.keyboardLayout = own(layout, std::make_unique<FakeKeyboardLayout>(layoutKeys));
        environment.clipboardSource = own(clipboard, std::make_unique<FakeClipboardSource>());
        environment.fileRevealer = std::make_unique<FakeFileRevealer>();
        environment.autostart = std::make_unique<FakeAutostartService>();
        environment.windowSystem = own(windows, std::make_unique<FakeWindowSystem>());
        hotKeys = nullptr;
        if (hotKeyService)
            environment.hotKeyService = std::move(hotKeyService);
        else
            environment.hotKeyService = own(hotKeys, std::make_unique<FakeHotKeyService>());
        environment.colorScheme = std::move(colorScheme);
        environment.regionTool = own(regionTool, std::make_unique<FakeRegionTool>());
        // The tool waits until the test finishes it.
        regionTool->holds = true;
        environment.textRecognizer = own(recognizer, std::make_unique<FakeTextRecognizer>());
        if (!userStores) {
            environment.defaults = &m_defaults;
            environment.updateState = &m_updateState;
        }
        environment.ratesCacheFile = path(QStringLiteral("default/rates.json"));
        environment.rates = rates;
        return std::make_unique<AppDelegate>(std::move(environment));
    }

    // The delegate makes the user's own preference stores, as the program
    // does, instead of taking the fixture's files.
    bool userStores = false;
    // For the next make(): a real hot-key service, a colour scheme.
    std::unique_ptr<HotKeyService> hotKeyService;
    std::unique_ptr<ColorSchemeSource> colorScheme;
    // How the rate service downloads; by default from an address that
    // never answers, so a download fails at once.
    CurrencyRatesService::Options rates;

    FakeKeyboardLayout *layout = nullptr;
    FakeClipboardSource *clipboard = nullptr;
    FakeHotKeyService *hotKeys = nullptr;
    FakeRegionTool *regionTool = nullptr;
    FakeTextRecognizer *recognizer = nullptr;
    FakeWindowSystem *windows = nullptr;

private:
    template <class T> static std::unique_ptr<T> own(T *&seen, std::unique_ptr<T> made)
    {
        seen = made.get();
        return made;
    }

    QTemporaryDir m_dir;
    QSettings m_defaults;
    QSettings m_updateState;
};
