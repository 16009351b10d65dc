/*
 * Runs one text capture at a time: captureText hides the panel if it was shown and active, names a
 * temporary PNG, readies the recogniser and starts the region tool. The tool's callback leads to
 * toolEnded, which reads and deletes the image, then to recognized and finish, which restores the
 * panel and inserts the text or shows an alert. Each path ends in finish, which alone clears
 * m_capturing. Callbacks hold a QPointer, so they never touch a destroyed object.
 */
#include "app/shell/ScreenCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QPointer>
#include <QUuid>

using namespace Qt::StringLiterals;

ScreenCapture::ScreenCapture(RegionTool &regionTool, TextRecognizer &recognizer, Panel panel,
                             QObject *parent)
    : QObject(parent), m_regionTool(regionTool), m_recognizer(recognizer), m_panel(std::move(panel))
{}

ScreenCapture::~ScreenCapture()
{
    removeImage();
}

void ScreenCapture::setAlertPresenter(AlertPresenter presenter)
{
    m_presentAlert = std::move(presenter);
}

void ScreenCapture::captureText()
{
    // m_capturing stays set from here until finish, so a second request during the tool,
    // recognition or the alert returns here.
    if (m_capturing) return;
    setCapturing(true);

    // Out of the way of the screenshot, with no edit left pending.
    m_wasVisible = m_panel.isShownAndActive && m_panel.isShownAndActive();
    if (m_wasVisible && m_panel.hide) m_panel.hide();

    // A fresh UUID gives each capture its own file, such as ondrel-ocr-<UUID>.png in the temporary
    // folder.
    m_imagePath =
        QDir(QDir::tempPath())
            .filePath(u"ondrel-ocr-"_s +
                      QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u".png"_s);
    // The recogniser gets ready while the user chooses the area.
    m_recognizer.prepare();
    QPointer<ScreenCapture> self(this);
    // The callback keeps its own copy of the path, so it can still delete the screenshot after
    // this object is gone.
    const QString imagePath = m_imagePath;
    m_regionTool.selectArea(imagePath, [self, imagePath](const std::optional<QString> &failure) {
        if (self)
            self->toolEnded(failure);
        else
            QFile::remove(imagePath);
    });
}

void ScreenCapture::toolEnded(const std::optional<QString> &failure)
{
    if (failure) {
        removeImage();
        // Each path that does not call recognize releases what prepare() readied.
        m_recognizer.release();
        return finish(Outcome::Failed, *failure);
    }
    // No image, or an empty one: the user cancelled the selection.
    if (QFileInfo(m_imagePath).size() <= 0) {
        removeImage();
        m_recognizer.release();
        return finish(Outcome::Cancelled);
    }
    // The image is read into memory first; the file is removed right after, whether or not the
    // read succeeded.
    const QImage image = QImageReader(m_imagePath).read();
    removeImage();
    if (image.isNull()) {
        m_recognizer.release();
        return finish(Outcome::Failed, u"image illisible"_s);
    }
    QPointer<ScreenCapture> self(this);
    m_recognizer.recognize(image, [self](const TextRecognizer::Result &result) {
        if (self) self->recognized(result);
    });
}

void ScreenCapture::recognized(const TextRecognizer::Result &result)
{
    if (result.failure) return finish(Outcome::Failed, *result.failure);
    if (result.text.isEmpty()) return finish(Outcome::NoText);
    finish(Outcome::Text, result.text);
}

void ScreenCapture::finish(Outcome outcome, const QString &text)
{
    // Text brings the panel back even if it was hidden at the start; other outcomes restore it
    // only if it had been visible.
    if (outcome == Outcome::Text || m_wasVisible) {
        if (m_panel.show) m_panel.show();
    }
    switch (outcome) {
    case Outcome::Text:
        if (m_panel.insertAtCaret) m_panel.insertAtCaret(text);
        break;
    case Outcome::Cancelled:
        break;
    case Outcome::NoText:
        m_presentAlert(u"Capture de texte"_s, u"Aucun texte reconnu dans la zone sélectionnée."_s);
        break;
    case Outcome::Failed:
        m_presentAlert(u"Capture de texte"_s, u"Capture impossible : "_s + text);
        break;
    }
    // Only now: a capture requested while the alert was open is ignored.
    setCapturing(false);
}

void ScreenCapture::removeImage()
{
    // After removal the path is empty, so the destructor's call does nothing once a capture has
    // finished.
    if (m_imagePath.isEmpty()) return;
    QFile::remove(m_imagePath);
    m_imagePath.clear();
}

void ScreenCapture::setCapturing(bool capturing)
{
    // The signal fires only on a real change.
    if (m_capturing == capturing) return;
    m_capturing = capturing;
    Q_EMIT isCapturingChanged(capturing);
}

void ScreenCapture::showMessageBox(const QString &message, const QString &informativeText)
{
    QMessageBox box(QMessageBox::Warning, QString(), message, QMessageBox::Ok);
    box.setInformativeText(informativeText);
    // The panel may be hidden: the alert comes to the front by itself.
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
}
