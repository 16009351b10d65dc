#pragma once

#include "app/files/DocumentPrompts.h"
#include "app/files/TextFileWindow.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class AppSettings;
class TextFileDocument;

// Opens text files into windows and keeps one document per file: a file
// that is already open (whatever link or relative path names it) brings its
// window to the front instead. A file opened while a text-file window is
// active becomes a tab of that window.
//
// The document commands act on the active text-file window; nothing happens
// when none is active.
class OndrelDocumentController : public QObject {
    Q_OBJECT

public:
    explicit OndrelDocumentController(QObject *parent = nullptr);
    // Closes the remaining windows without asking.
    ~OndrelDocumentController() override;

    const DocumentPrompts &prompts() const { return m_prompts; }
    void setPrompts(DocumentPrompts prompts) { m_prompts = std::move(prompts); }
    // The preferences the windows follow (the .env masking); none: masked.
    // They must outlive the windows.
    void setSettings(const AppSettings *settings) { m_settings = settings; }
    // Fills each new window's menu bar with the application's shared actions.
    void setMenuBarBuilder(TextFileWindow::MenuBarBuilder builder)
    {
        m_buildMenuBar = std::move(builder);
    }

    // Opens each file in order, alerting for those that cannot be read; the
    // first one without an active text-file window gets a new window and
    // the others join it. Returns the documents shown, opened or raised.
    QList<TextFileDocument *> openFiles(const QStringList &paths);
    TextFileDocument *openFile(const QString &path);

    // The open document of a file (any path naming it), or none.
    TextFileDocument *documentForPath(const QString &path) const;
    TextFileWindow *windowFor(const TextFileDocument *document) const;
    QList<TextFileWindow *> windows() const;

    // Before quitting: closes every window, asking about each edited file;
    // false, with the rest left open, when the user cancels.
    bool closeAll();

public Q_SLOTS:
    // The open dialog, then openFiles() with the chosen files.
    void openDocument();
    void saveDocument();
    void revertDocumentToSaved();
    void toggleEnvMasking();

private:
    static QString registryKey(const QString &path);
    TextFileWindow *activeTextFileWindow() const;
    QList<TextFileDocument *> openFilesInto(const QStringList &paths, TextFileWindow *target);
    TextFileWindow *newWindow();
    void registerDocument(TextFileDocument *document);

    DocumentPrompts m_prompts;
    TextFileWindow::MenuBarBuilder m_buildMenuBar;
    const AppSettings *m_settings = nullptr;
    QHash<QString, QPointer<TextFileDocument>> m_documents;
    QList<QPointer<TextFileWindow>> m_windows;
};
