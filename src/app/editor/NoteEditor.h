#pragma once

#include "app/editor/PlainTextView.h"
#include "app/services/NoteCommand.h"
#include "core/textfile/JsonValidationIssue.h"
#include "core/textfile/SyntaxLanguage.h"

#include <QUuid>
#include <QWidget>

#include <optional>

class FindBar;
class ResultsColumn;
class QAction;

// The editor as its hosts use it: the text view with its find bar under it,
// fed with the host's values at each update and reporting through its
// signals. In note mode it edits the panel's current note; in file mode
// (fixed for its life) a text file.
class NoteEditor : public QWidget {
    Q_OBJECT

public:
    // The values the host gives at each update.
    struct State {
        QUuid noteId;
        QString text;
        bool markdown = true;
        bool keywords = true;
        bool calculations = true;
        SyntaxLanguage syntaxLanguage = SyntaxLanguage::plain;
        bool jsonc = false;
    };

    explicit NoteEditor(PlainTextView::Mode mode, QWidget *parent = nullptr);

    PlainTextView *textView() const { return m_view; }
    FindBar *findBar() const { return m_findBar; }
    // The results column of note mode; none in file mode.
    ResultsColumn *resultsColumn() const { return m_view->resultsColumn(); }
    QAction *findAction() const { return m_findAction; }

    // Takes the host's values: the settings first, then the text (the first
    // update always loads it).
    PlainTextView::ApplyOutcome update(const State &state);

public Q_SLOTS:
    void showFindBar();

Q_SIGNALS:
    // A user change of the text, with the id of the text it belongs to.
    void textEdited(const QUuid &noteId, const QString &text);
    // A note command recognised by the text view (note mode).
    void commandRequested(NoteCommand command);
    void escapePressed();
    // Each JSON check result (file mode).
    void jsonChecked(const std::optional<JsonValidationIssue> &issue);

private:
    void createWidgets(PlainTextView::Mode mode);
    void createActions();
    void connectSignals();

    PlainTextView *m_view = nullptr;
    FindBar *m_findBar = nullptr;
    QAction *m_findAction = nullptr;
    bool m_loaded = false;
};
