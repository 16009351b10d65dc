/*
 * Shows text files in tabs, each tab a TextFileView that owns its TextFileDocument, so removing
 * and deleting a tab's view also deletes its document. Keyboard actions, the tab bar's close
 * buttons and closing the window all go through review(), which asks about unsaved changes and may
 * save through save(). save() first asks before overwriting a file another program changed or
 * deleted, then shows any write failure as an alert. The title and the tab text follow the current
 * document's modified state through its modifiedChanged signal.
 */
#include "app/files/TextFileWindow.h"

#include "app/editor/NoteEditor.h"
#include "app/files/TextFileDocument.h"
#include "app/files/TextFileView.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>

TextFileWindow::TextFileWindow(const DocumentPrompts &prompts, const MenuBarBuilder &buildMenuBar,
                               const AppSettings *settings, QWidget *parent)
    : QMainWindow(parent), m_prompts(prompts), m_settings(settings)
{
    setObjectName(QStringLiteral("textFileWindow"));
    // Once closed, the window is deleted with its remaining tabs, and so with their documents.
    setAttribute(Qt::WA_DeleteOnClose);
    createWidgets(buildMenuBar);
    createActions();
    connectSignals();
}

void TextFileWindow::createWidgets(const MenuBarBuilder &buildMenuBar)
{
    resize(defaultSize);
    setMinimumSize(minimumWindowSize);
    if (buildMenuBar) buildMenuBar(menuBar());

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("documentTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->setTabsClosable(true);
    m_tabs->setMovable(true);
    // With a single file the tab bar is hidden; it appears from the second tab.
    m_tabs->setTabBarAutoHide(true);
    setCentralWidget(m_tabs);
}

void TextFileWindow::createActions()
{
    // The keys of tabbed documents on Linux desktops; the commands are the
    // tab's close button and the tab bar.
    auto make = [this](const char *name, const QString &text, QList<QKeySequence> keys) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1StringView(name));
        action->setShortcuts(keys);
        // Window-wide, so the keys work while the editor inside a tab has the focus.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };
    const auto ctrl = [](Qt::Key key, Qt::KeyboardModifiers more = {}) {
        return QKeySequence(QKeyCombination(Qt::ControlModifier | more, key));
    };
    QAction *close = make("closeTabAction", QStringLiteral("Fermer l’onglet"), {ctrl(Qt::Key_W)});
    connect(close, &QAction::triggered, this, [this] {
        if (TextFileDocument *document = currentDocument()) closeDocument(document);
    });
    QAction *next = make("nextTabAction", QStringLiteral("Onglet suivant"),
                         {ctrl(Qt::Key_PageDown), ctrl(Qt::Key_Tab)});
    connect(next, &QAction::triggered, this, [this] { moveToTab(1); });
    QAction *previous = make("previousTabAction", QStringLiteral("Onglet précédent"),
                             {ctrl(Qt::Key_PageUp), ctrl(Qt::Key_Tab, Qt::ShiftModifier)});
    connect(previous, &QAction::triggered, this, [this] { moveToTab(-1); });
}

void TextFileWindow::moveToTab(int step)
{
    const int count = m_tabs->count();
    if (count < 2) return;
    // C++ `%` keeps the sign of a negative operand, hence the second `+ count`: with 3 tabs,
    // current 0 and step -1, (-1 % 3 + 3) % 3 gives 2, the last tab.
    m_tabs->setCurrentIndex(((m_tabs->currentIndex() + step) % count + count) % count);
}

void TextFileWindow::connectSignals()
{
    // Also fires when a tab is removed and another becomes current, so the title never names a
    // closed file.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        updateTitle();
        if (TextFileView *view = currentView()) view->setFocus(Qt::TabFocusReason);
    });
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
        // The close button goes through the same review as the close key.
        if (auto *view = qobject_cast<TextFileView *>(m_tabs->widget(index)))
            closeDocument(view->document());
    });
}

int TextFileWindow::documentCount() const
{
    return m_tabs->count();
}

TextFileView *TextFileWindow::currentView() const
{
    return qobject_cast<TextFileView *>(m_tabs->currentWidget());
}

TextFileDocument *TextFileWindow::currentDocument() const
{
    const TextFileView *view = currentView();
    return view ? view->document() : nullptr;
}

TextFileView *TextFileWindow::viewFor(const TextFileDocument *document) const
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto *view = qobject_cast<TextFileView *>(m_tabs->widget(i));
        if (view && view->document() == document) return view;
    }
    return nullptr;
}

QList<TextFileDocument *> TextFileWindow::documents() const
{
    QList<TextFileDocument *> out;
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (auto *view = qobject_cast<TextFileView *>(m_tabs->widget(i)))
            out.append(view->document());
    }
    return out;
}

TextFileView *TextFileWindow::addDocument(TextFileDocument *document)
{
    // The view takes `document` as its child, so it lives as long as this tab.
    auto *view = new TextFileView(document, m_settings, m_tabs);
    const int index = m_tabs->addTab(view, document->fileName());
    m_tabs->setTabToolTip(index, document->filePath());
    // Connected once per document; the connection ends when the document is deleted with its view.
    connect(document, &TextFileDocument::modifiedChanged, this, [this, document] {
        updateTabText(document);
        if (document == currentDocument()) updateTitle();
    });
    m_tabs->setCurrentIndex(index);
    updateTitle();
    view->setFocus(Qt::OtherFocusReason);
    Q_EMIT documentAdded(document);
    return view;
}

void TextFileWindow::showDocument(const TextFileDocument *document)
{
    TextFileView *view = viewFor(document);
    if (view) m_tabs->setCurrentWidget(view);
    // A minimized window is restored; a plain show() would leave it minimized.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    // Loads the text now instead of waiting for the view's queued load; a view already loaded is
    // left as it is.
    if (view) view->ensureLoaded();
}

bool TextFileWindow::closeDocument(TextFileDocument *document)
{
    TextFileView *view = viewFor(document);
    if (!view) return false;
    // The prompt about unsaved changes then concerns the tab in front.
    m_tabs->setCurrentWidget(view);
    if (!review(document)) return false;
    // Only after the user agreed or a requested save went through.
    removeTab(m_tabs->indexOf(view));
    // Nothing is left to review.
    if (m_tabs->count() == 0) close();
    return true;
}

void TextFileWindow::removeTab(int index)
{
    QWidget *view = m_tabs->widget(index);
    m_tabs->removeTab(index);
    // Deleting the view detaches it as the text source and deletes its document with it.
    delete view;
}

QString TextFileWindow::titleFor(const TextFileDocument *document)
{
    // Qt shows the "[*]" placeholder as a modified mark only while setWindowModified(true) holds.
    return document->fileName() + QStringLiteral("[*]");
}

void TextFileWindow::updateTitle()
{
    const TextFileDocument *document = currentDocument();
    if (!document) return;
    setWindowTitle(titleFor(document));
    setWindowModified(document->isModified());
}

void TextFileWindow::updateTabText(const TextFileDocument *document)
{
    if (TextFileView *view = viewFor(document)) {
        const QString name = document->fileName();
        m_tabs->setTabText(m_tabs->indexOf(view),
                           document->isModified() ? name + QStringLiteral(" •") : name);
    }
}

bool TextFileWindow::saveDocument()
{
    TextFileDocument *document = currentDocument();
    // False when there is no tab.
    return document && save(document);
}

bool TextFileWindow::save(TextFileDocument *document)
{
    // Another program's version is not overwritten unasked, and a file it
    // deleted is not made again unasked.
    if (document->changedOnDisk() &&
        !m_prompts.confirm(this, DocumentPrompts::externalChangeQuestion(),
                           QStringLiteral("Enregistrer quand même"), QStringLiteral("Annuler")))
        return false;
    // changedOnDisk() is false for a deleted file, so at most one of the two questions is asked.
    if (document->deletedOnDisk() &&
        !m_prompts.confirm(this, DocumentPrompts::deletedQuestion(), QStringLiteral("Enregistrer"),
                           QStringLiteral("Annuler")))
        return false;
    if (const auto failure = document->save()) {
        m_prompts.alert(this, failure->text, failure->reason);
        return false;
    }
    return true;
}

bool TextFileWindow::revertDocumentToSaved()
{
    TextFileDocument *document = currentDocument();
    if (!document) return false;
    // An unmodified document is read again without a question.
    if (document->isModified() &&
        !m_prompts.confirm(this, DocumentPrompts::revertQuestion(), QStringLiteral("Revenir"),
                           QStringLiteral("Annuler")))
        return false;
    if (const auto failure = document->revert()) {
        m_prompts.alert(this, failure->text, failure->reason);
        return false;
    }
    return true;
}

void TextFileWindow::toggleEnvMasking()
{
    if (TextFileView *view = currentView()) view->editor()->textView()->toggleEnvMasking();
}

bool TextFileWindow::review(TextFileDocument *document)
{
    if (!document->isModified()) return true;
    switch (m_prompts.reviewChanges(this, document->fileName())) {
    case DocumentPrompts::ReviewAnswer::save:
        return save(document);
    case DocumentPrompts::ReviewAnswer::discard:
        return true;
    case DocumentPrompts::ReviewAnswer::cancel:
        return false;
    }
    // Reached only for a value outside the three answers, which keeps the tab.
    return false;
}

void TextFileWindow::closeEvent(QCloseEvent *event)
{
    // Each edited file is asked about with its tab in front; a tab whose
    // answer went through is closed at once, so a later Annuler keeps only
    // what is still undecided.
    while (m_tabs->count() > 0) {
        // Falls back to the current tab when no tab is modified; the check below then ends the
        // loop.
        int index = m_tabs->currentIndex();
        for (int i = 0; i < m_tabs->count(); ++i) {
            auto *view = qobject_cast<TextFileView *>(m_tabs->widget(i));
            if (view && view->document()->isModified()) {
                index = i;
                break;
            }
        }
        auto *view = qobject_cast<TextFileView *>(m_tabs->widget(index));
        // The remaining tabs are all unmodified and are deleted with the window.
        if (!view->document()->isModified()) break;
        m_tabs->setCurrentIndex(index);
        if (!review(view->document())) {
            event->ignore();
            return;
        }
        removeTab(index);
    }
    // With WA_DeleteOnClose the window and any tabs left are then deleted; closeDocument() also
    // lands here, with no tab left, after its last tab is removed.
    event->accept();
}
