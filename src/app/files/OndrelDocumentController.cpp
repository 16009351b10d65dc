/*
 * Keeps a registry from canonical path to open document, a list of the windows it created, and the
 * prompts and settings those windows share. openFilesInto() is the one opening path. It looks each
 * path up and reads a new document only when none is open. It then checks the registry again under
 * the path the read settled on, and only after that registers the document and adds it to a target
 * window, made on demand. Both containers hold QPointers, so destroyed windows and documents read
 * as null.
 */
#include "app/files/OndrelDocumentController.h"

#include "app/files/TextFileDocument.h"
#include "app/files/TextFileView.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>

namespace {

// Each further window is offset from the previous one by this much.
constexpr int cascadeStep = 22;

} // namespace

OndrelDocumentController::OndrelDocumentController(QObject *parent)
    : QObject(parent), m_prompts(DocumentPrompts::standard())
{}

OndrelDocumentController::~OndrelDocumentController()
{
    // The windows refer to the prompts held here.
    for (const QPointer<TextFileWindow> &window : std::as_const(m_windows))
        delete window.data();
}

QString OndrelDocumentController::registryKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist, so such a path falls back to
    // its absolute form.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

TextFileDocument *OndrelDocumentController::documentForPath(const QString &path) const
{
    return m_documents.value(registryKey(path)).data();
}

TextFileWindow *OndrelDocumentController::windowFor(const TextFileDocument *document) const
{
    for (const QPointer<TextFileWindow> &window : m_windows) {
        if (window && window->viewFor(document)) return window;
    }
    return nullptr;
}

QList<TextFileWindow *> OndrelDocumentController::windows() const
{
    QList<TextFileWindow *> out;
    for (const QPointer<TextFileWindow> &window : m_windows) {
        if (window) out.append(window);
    }
    return out;
}

TextFileWindow *OndrelDocumentController::activeTextFileWindow() const
{
    auto *window = qobject_cast<TextFileWindow *>(QApplication::activeWindow());
    // Only windows made here count; any other active window gives null.
    return window && m_windows.contains(window) ? window : nullptr;
}

TextFileDocument *OndrelDocumentController::openFile(const QString &path)
{
    const QList<TextFileDocument *> opened = openFiles({path});
    return opened.isEmpty() ? nullptr : opened.first();
}

QList<TextFileDocument *> OndrelDocumentController::openFiles(const QStringList &paths)
{
    return openFilesInto(paths, activeTextFileWindow());
}

QList<TextFileDocument *> OndrelDocumentController::openFilesInto(const QStringList &paths,
                                                                  TextFileWindow *target)
{
    QList<TextFileDocument *> out;
    for (const QString &path : paths) {
        if (TextFileDocument *open = documentForPath(path)) {
            // A repeated path returns the same document again, after showing it.
            if (TextFileWindow *window = windowFor(open)) window->showDocument(open);
            out.append(open);
            continue;
        }
        auto *document = new TextFileDocument;
        if (const auto failure = document->read(path)) {
            delete document;
            m_prompts.alert(target, failure->text, failure->reason);
            continue;
        }
        // A read through another name of an open file (a hard link is not
        // one) finds it here.
        if (TextFileDocument *open = m_documents.value(document->filePath()).data()) {
            delete document;
            if (TextFileWindow *window = windowFor(open)) window->showDocument(open);
            out.append(open);
            continue;
        }
        // The window is made lazily, so a call that only raises or fails makes none, and later new
        // files in the same call join the window made here.
        if (!target) target = newWindow();
        registerDocument(document);
        target->addDocument(document);
        target->showDocument(document);
        out.append(document);
    }
    return out;
}

void OndrelDocumentController::registerDocument(TextFileDocument *document)
{
    const QString key = document->filePath();
    m_documents.insert(key, document);
    // The entry is removed only if it reads null, so a different document registered under the
    // same key since then is kept.
    connect(document, &QObject::destroyed, this, [this, key] {
        if (!m_documents.value(key)) m_documents.remove(key);
    });
}

TextFileWindow *OndrelDocumentController::newWindow()
{
    const QList<TextFileWindow *> open = windows();
    // Taken before the new window exists, so the cascade follows the last earlier window.
    auto *window = new TextFileWindow(m_prompts, m_buildMenuBar, m_settings);
    // Dead entries are pruned here, so the list does not grow with closed windows.
    m_windows.removeAll(nullptr);
    m_windows.append(window);
    if (!open.isEmpty()) {
        // A last window at (100, 80) puts the new one at (122, 102).
        window->move(open.last()->pos() + QPoint(cascadeStep, cascadeStep));
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // The first window is centred on the primary screen's available area.
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    return window;
}

bool OndrelDocumentController::closeAll()
{
    for (TextFileWindow *window : windows()) {
        // Windows already closed stay closed when a later one refuses.
        if (!window->close()) return false;
    }
    return true;
}

void OndrelDocumentController::openDocument()
{
    // The dialog takes the activation; files join the window that had it.
    TextFileWindow *active = activeTextFileWindow();
    const QStringList chosen = m_prompts.chooseFiles(active);
    if (chosen.isEmpty()) return;
    // The window may have closed while the dialog was open.
    openFilesInto(chosen, m_windows.contains(active) ? active : nullptr);
}

void OndrelDocumentController::saveDocument()
{
    if (TextFileWindow *window = activeTextFileWindow()) window->saveDocument();
}

void OndrelDocumentController::revertDocumentToSaved()
{
    if (TextFileWindow *window = activeTextFileWindow()) window->revertDocumentToSaved();
}

void OndrelDocumentController::toggleEnvMasking()
{
    if (TextFileWindow *window = activeTextFileWindow()) window->toggleEnvMasking();
}
