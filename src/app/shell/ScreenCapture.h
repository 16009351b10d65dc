#pragma once

#include "platform/RegionTool.h"
#include "platform/TextRecognizer.h"

#include <QObject>
#include <QString>

#include <functional>

// "Capture text": the user drags a rectangle anywhere on the screen and the
// text in it is inserted at the caret of the current note. The panel steps
// aside while the screenshot tool runs, then comes back with the text, or an
// alert says why there is none. One capture at a time. Main thread only.
class ScreenCapture : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY isCapturingChanged)
public:
    // What a capture needs from the panel and its editor. Start-up code
    // fills it in; an empty function does nothing (answers false).
    struct Panel {
        // The panel exists, is visible and is the active window.
        std::function<bool()> isShownAndActive;
        // Hides the panel and writes the note's pending edit at once.
        std::function<void()> hide;
        // Brings the panel to the front, the editor focused unless the
        // search overlay is open.
        std::function<void()> show;
        // Closes the search overlay, focuses the editor and inserts the text
        // at its caret, after a line break when the caret is not at a line
        // start, as one undoable edit that is saved like typing.
        std::function<void(const QString &text)> insertAtCaret;
    };

    // Shows an alert and returns once the user has closed it.
    using AlertPresenter =
        std::function<void(const QString &message, const QString &informativeText)>;

    ScreenCapture(RegionTool &regionTool, TextRecognizer &recognizer, Panel panel,
                  QObject *parent = nullptr);
    ~ScreenCapture() override;

    bool isCapturing() const { return m_capturing; }

    // Replaces the modal message box.
    void setAlertPresenter(AlertPresenter presenter);

public Q_SLOTS:
    // Starts a capture; does nothing while one runs.
    void captureText();

Q_SIGNALS:
    void isCapturingChanged(bool isCapturing);

private:
    enum class Outcome { Text, Cancelled, NoText, Failed };

    void toolEnded(const std::optional<QString> &failure);
    void recognized(const TextRecognizer::Result &result);
    void finish(Outcome outcome, const QString &text = QString());
    void removeImage();
    void setCapturing(bool capturing);

    static void showMessageBox(const QString &message, const QString &informativeText);

    RegionTool &m_regionTool;
    TextRecognizer &m_recognizer;
    Panel m_panel;
    AlertPresenter m_presentAlert = &ScreenCapture::showMessageBox;
    bool m_capturing = false;
    bool m_wasVisible = false;
    // The screenshot of the capture in progress; empty once deleted.
    QString m_imagePath;
};
