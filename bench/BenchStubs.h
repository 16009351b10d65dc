/*
 * Stub platform services, and a Services bundle that builds a panel's real services over a
 * temporary directory: a notes file saved from the given notes, an INI settings file and a Themes
 * folder. The stubs give empty or fixed answers, except CopiedTexts, which keeps the last copied
 * text and moves its change count so that the ClipboardMonitor over it sees copies. Every member
 * of Services is built before its constructor body runs, so the stubs and the directory already
 * exist when the services that take them are made there.
 */
#pragma once

#include "app/services/AppSettings.h"
#include "app/services/ClipboardMonitor.h"
#include "app/services/NoteController.h"
#include "app/services/ThemeStore.h"
#include "core/notes/NoteRepository.h"
#include "platform/AutostartService.h"
#include "platform/ClipboardSource.h"
#include "platform/FileRevealer.h"
#include "platform/KeyboardLayout.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

// Platform services that answer nothing: the benchmarks time the program's
// own work, never a desktop's.
struct NoLayout final : KeyboardLayout {
    std::optional<quint32> keyCode(const QString &) const override { return std::nullopt; }
    std::optional<QString> character(quint32) const override { return std::nullopt; }
};

struct NoClipboard final : ClipboardSource {
    qint64 changeCount() const override { return 0; }
    QStringList formats() const override { return {}; }
    std::optional<QString> text() const override { return std::nullopt; }
};

// A clipboard the benchmark copies to: each copy moves the count.
struct CopiedTexts final : ClipboardSource {
    // Replaces the text and bumps the count, so changeCount differs after each copy even when the
    // same text is copied twice.
    void copy(const QString &text)
    {
        m_text = text;
        ++m_count;
    }
    qint64 changeCount() const override { return m_count; }
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    std::optional<QString> text() const override { return m_text; }

private:
    qint64 m_count = 0;
    std::optional<QString> m_text;
};

struct NoRevealer final : FileRevealer {
    void reveal(const QString &, std::function<void()>) override {}
};

struct NoAutostart final : AutostartService {
    Status status() const override { return Status::notRegistered; }
    bool setRegistered(bool, QString *) override { return true; }
};

// The services of a panel over a temporary notes file holding `notes`
// (oldest first; the newest is shown), with the stubs above.
struct Services {
    explicit Services(const QList<Note> &notes)
    {
        // The notes are saved first, then the controller gets a second repository over the same
        // path.
        NoteRepository(dir.filePath(QStringLiteral("notes.json"))).save(NoteStack(notes));
        store = std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")),
                                            QSettings::IniFormat);
        settings = std::make_unique<AppSettings>(store.get(), layout);
        controller = std::make_unique<NoteController>(
            NoteRepository(dir.filePath(QStringLiteral("notes.json"))));
        themes = std::make_unique<ThemeStore>(dir.filePath(QStringLiteral("Themes")), revealer);
        clipboard = std::make_unique<ClipboardMonitor>(source);
    }
    // Declared first, so it is destroyed last, after every service that uses files inside it.
    QTemporaryDir dir;
    NoLayout layout;
    CopiedTexts source;
    NoRevealer revealer;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<NoteController> controller;
    std::unique_ptr<ThemeStore> themes;
    std::unique_ptr<ClipboardMonitor> clipboard;
};
