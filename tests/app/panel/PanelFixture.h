#pragma once

#include "app/services/AppSettings.h"
#include "app/services/ClipboardMonitor.h"
#include "app/services/NoteController.h"
#include "app/services/ThemeStore.h"
#include "fakes/FakeClipboardSource.h"
#include "fakes/FakeFileRevealer.h"
#include "fakes/FakeKeyboardLayout.h"
#include "fakes/FakeWindowSystem.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

// The services a panel needs, over a private folder: the notes file, a
// settings file, a themes folder, a fake clipboard and a fake window system.
// The clock is fixed (`now`), so every note and stamp is reproducible.
struct PanelFixture {
    static QDateTime fixedNow() { return QDateTime(QDate(2025, 3, 12), QTime(14, 30), Qt::UTC); }

    explicit PanelFixture(const NoteStack &seed = NoteStack())
    {
        if (seed.count() > 1 || !seed.current().isBlank()) NoteRepository(notesPath()).save(seed);
        makeServices();
    }

    QString notesPath() const { return dir.filePath(QStringLiteral("notes.json")); }
    QString settingsPath() const { return dir.filePath(QStringLiteral("settings.ini")); }

    // A fresh set of services over the same files (a restart).
    void makeServices()
    {
        clipboard.reset();
        settings.reset();
        store.reset();
        notes.reset();
        themes.reset();
        store = std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
        settings = std::make_unique<AppSettings>(store.get(), layout);
        notes = std::make_unique<NoteController>(
            NoteRepository(notesPath()), NoteController::Options{[] { return now; }, {}, writer});
        themes = std::make_unique<ThemeStore>(dir.filePath(QStringLiteral("Themes")), revealer);
        clipboard = std::make_unique<ClipboardMonitor>(clipboardSource);
    }

    static NoteStack stackOf(const QStringList &texts, qsizetype current = -1)
    {
        QList<Note> list;
        for (const QString &text : texts)
            list.append(Note(QUuid::createUuid(), text, fixedNow().addDays(-1)));
        NoteStack stack(list);
        if (current >= 0) stack.select(list.at(current).id);
        return stack;
    }

    static inline QDateTime now = fixedNow();
    // What the next makeServices() writes the notes with (null: the program's
    // writer).
    NoteSaveQueue::Writer writer;
    QTemporaryDir dir;
    FakeKeyboardLayout layout;
    FakeFileRevealer revealer;
    FakeClipboardSource clipboardSource;
    FakeWindowSystem windows;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<NoteController> notes;
    std::unique_ptr<ThemeStore> themes;
    std::unique_ptr<ClipboardMonitor> clipboard;
};
