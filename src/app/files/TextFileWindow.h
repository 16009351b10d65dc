#pragma once

#include "app/files/DocumentPrompts.h"

#include <QMainWindow>

#include <functional>

class AppSettings;
class QMenuBar;
class QTabWidget;
class TextFileDocument;
class TextFileView;

// A window of text files, one tab per file (the tab bar shows from the second
// one). The title, the document commands and the review of unsaved changes
// follow the current tab; closing the last tab closes the window.
class TextFileWindow : public QMainWindow {
    Q_OBJECT

public:
    using MenuBarBuilder = std::function<void(QMenuBar *)>;

    static constexpr QSize defaultSize{640, 520};
    static constexpr QSize minimumWindowSize{320, 200};

    // `prompts` (and `settings`, when given) must outlive the window;
    // `buildMenuBar` fills the menu bar with the application's shared
    // actions; the .env masking follows the settings' preference.
    TextFileWindow(const DocumentPrompts &prompts, const MenuBarBuilder &buildMenuBar,
                   const AppSettings *settings = nullptr, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    int documentCount() const;
    TextFileView *currentView() const;
    TextFileDocument *currentDocument() const;
    TextFileView *viewFor(const TextFileDocument *document) const;
    QList<TextFileDocument *> documents() const;

    // Takes `document` (read already) into a new current tab.
    TextFileView *addDocument(TextFileDocument *document);
    // Makes the document's tab current and brings the window to the front.
    void showDocument(const TextFileDocument *document);
    // Reviews unsaved changes, then closes the tab (and the window with the
    // last tab); false when the user keeps it.
    bool closeDocument(TextFileDocument *document);

    // The window's title for a document: its file name with Qt's modified
    // placeholder.
    static QString titleFor(const TextFileDocument *document);

public Q_SLOTS:
    // The document commands, on the current tab. Each returns whether it
    // went through.
    bool saveDocument();
    bool revertDocumentToSaved();
    // Masking of the current tab's .env values; nothing in other files.
    void toggleEnvMasking();

Q_SIGNALS:
    void documentAdded(TextFileDocument *document);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createWidgets(const MenuBarBuilder &buildMenuBar);
    void createActions();
    void connectSignals();
    // Shows the tab `step` places after the current one, round the ends.
    void moveToTab(int step);
    void updateTitle();
    void updateTabText(const TextFileDocument *document);
    bool save(TextFileDocument *document);
    // Asks about `document`'s unsaved changes; false when the user cancels
    // or a requested save fails.
    bool review(TextFileDocument *document);
    void removeTab(int index);

    const DocumentPrompts &m_prompts;
    const AppSettings *m_settings;
    QTabWidget *m_tabs = nullptr;
};
