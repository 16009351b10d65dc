/*
 * Builds the default prompts and the French texts the windows show. Each default function makes
 * its dialog with the matching make… function, runs it modally and turns the clicked button into
 * an answer; the unique_ptr deletes the dialog as the function returns. The make… functions return
 * the dialog unrun and owned by the caller, with its parent and object name set, so it can be
 * examined without exec().
 */
#include "app/files/DocumentPrompts.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

DocumentPrompts DocumentPrompts::standard()
{
    DocumentPrompts prompts;
    prompts.alert = [](QWidget *parent, const QString &text, const QString &informative) {
        std::unique_ptr<QMessageBox> box(makeAlert(parent, text, informative));
        box->exec();
    };
    prompts.reviewChanges = [](QWidget *parent, const QString &fileName) {
        std::unique_ptr<QMessageBox> box(makeReviewBox(parent, fileName));
        box->exec();
        if (box->clickedButton() == box->button(QMessageBox::Save)) return ReviewAnswer::save;
        if (box->clickedButton() == box->button(QMessageBox::Discard)) return ReviewAnswer::discard;
        // Any other outcome, whether a click on Cancel, Escape or no button at all, reads as
        // cancel.
        return ReviewAnswer::cancel;
    };
    prompts.confirm = [](QWidget *parent, const QString &text, const QString &accept,
                         const QString &cancel) {
        std::unique_ptr<QMessageBox> box(makeConfirmBox(parent, text, accept, cancel));
        box->exec();
        // Cancel is both the default and the escape button, so only a click on the accept button
        // returns true.
        return box->clickedButton() == box->button(QMessageBox::Ok);
    };
    prompts.chooseFiles = [](QWidget *parent) {
        std::unique_ptr<QFileDialog> dialog(makeOpenDialog(parent));
        if (dialog->exec() != QDialog::Accepted) return QStringList();
        return dialog->selectedFiles();
    };
    return prompts;
}

QMessageBox *DocumentPrompts::makeAlert(QWidget *parent, const QString &text,
                                        const QString &informative)
{
    // Each of the three boxes uses the same fixed title and the Warning icon.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Ondrel"), text,
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("documentAlert"));
    box->setInformativeText(informative);
    return box;
}

QMessageBox *DocumentPrompts::makeReviewBox(QWidget *parent, const QString &fileName)
{
    auto *box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Ondrel"), reviewText(fileName),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box->setObjectName(QStringLiteral("reviewChangesBox"));
    // The labels are set directly rather than left to Qt's translations.
    box->button(QMessageBox::Save)->setText(QStringLiteral("Enregistrer"));
    // Qt's French catalogue reads "Ne pas tenir compte".
    box->button(QMessageBox::Discard)->setText(QStringLiteral("Ne pas enregistrer"));
    box->button(QMessageBox::Cancel)->setText(QStringLiteral("Annuler"));
    // Enter saves and Escape cancels, so no key on its own discards the changes.
    box->setDefaultButton(QMessageBox::Save);
    box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

QMessageBox *DocumentPrompts::makeConfirmBox(QWidget *parent, const QString &text,
                                             const QString &accept, const QString &cancel)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Ondrel"), text,
                                QMessageBox::Ok | QMessageBox::Cancel, parent);
    box->setObjectName(QStringLiteral("confirmBox"));
    // Only the text changes; the Ok and Cancel roles stay, and confirm() compares against those
    // roles.
    box->button(QMessageBox::Ok)->setText(accept);
    box->button(QMessageBox::Cancel)->setText(cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

QFileDialog *DocumentPrompts::makeOpenDialog(QWidget *parent)
{
    auto *dialog = new QFileDialog(parent, QStringLiteral("Ouvrir"));
    dialog->setObjectName(QStringLiteral("openDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFiles lets the user pick several files, each of which must exist.
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // Dot-files such as ".env" are what the windows are for.
    dialog->setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return dialog;
}

QString DocumentPrompts::reviewText(const QString &fileName)
{
    // The file name is put in place of %1 as given.
    return QStringLiteral("Enregistrer les modifications de %1 ?").arg(fileName);
}

QString DocumentPrompts::revertQuestion()
{
    return QStringLiteral(
        "Revenir à la version enregistrée ? Les modifications non enregistrées seront perdues.");
}

QString DocumentPrompts::externalChangeQuestion()
{
    return QStringLiteral("Ce fichier a été modifié par un autre programme depuis son ouverture.");
}

QString DocumentPrompts::deletedQuestion()
{
    return QStringLiteral(
        "Le fichier a été supprimé par un autre programme. L’enregistrer à nouveau ?");
}
