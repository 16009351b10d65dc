#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QMessageBox;
class QWidget;

// The questions and alerts of the text-file windows. Each is a replaceable
// function, so tests answer them without a modal dialog; the defaults show
// the standard dialogs built by the make… functions.
struct DocumentPrompts {
    enum class ReviewAnswer { save, discard, cancel };

    // An error: its text and its cause as the informative text.
    std::function<void(QWidget *parent, const QString &text, const QString &informative)> alert;
    // Unsaved changes of the file named `fileName` before it closes.
    std::function<ReviewAnswer(QWidget *parent, const QString &fileName)> reviewChanges;
    // A question with an accept and a cancel button; true for accept.
    std::function<bool(QWidget *parent, const QString &text, const QString &accept,
                       const QString &cancel)>
        confirm;
    // The files chosen in the open dialog; empty when cancelled.
    std::function<QStringList(QWidget *parent)> chooseFiles;

    static DocumentPrompts standard();

    static QMessageBox *makeAlert(QWidget *parent, const QString &text, const QString &informative);
    static QMessageBox *makeReviewBox(QWidget *parent, const QString &fileName);
    static QMessageBox *makeConfirmBox(QWidget *parent, const QString &text, const QString &accept,
                                       const QString &cancel);
    // Qt's own dialog: the GTK and portal ones ignore the hidden-files filter.
    static QFileDialog *makeOpenDialog(QWidget *parent);

    static QString reviewText(const QString &fileName);
    static QString revertQuestion();
    static QString externalChangeQuestion();
    static QString deletedQuestion();
};
