#pragma once

#include <QWidget>

class QAction;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The bar under an editor's text that finds text in it: a field searched as
// the user types, previous and next, case ignored, wrapping at either end.
// Return finds the next match and Shift+Return the previous one; Escape
// closes the bar and gives the focus back to the text.
class FindBar : public QWidget {
    Q_OBJECT

public:
    explicit FindBar(QPlainTextEdit *target, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QAction *nextAction() const { return m_next; }
    QAction *previousAction() const { return m_previous; }
    QAction *closeAction() const { return m_close; }

public Q_SLOTS:
    // Shows the bar with the field focused and its text selected.
    void open();
    // Hides the bar and focuses the text.
    void close();
    // Selects the next or previous match, wrapping around; false when the
    // text holds none.
    bool findNext();
    bool findPrevious();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *actionForKey(const QKeyEvent *event) const;
    void createWidgets();
    void createActions();
    void connectSignals();
    // The panel's monochrome icons in the bar's colours: previous and next in
    // its text colour, the field's clear button in its secondary one; made
    // at the first opening.
    void addIcons();
    // Searches from `position` (forwards or backwards) and selects the match.
    bool findFrom(int position, bool backward);

    QPlainTextEdit *m_target;
    QLineEdit *m_field = nullptr;
    QToolButton *m_previousButton = nullptr;
    QToolButton *m_nextButton = nullptr;
    QAction *m_next = nullptr;
    QAction *m_previous = nullptr;
    QAction *m_close = nullptr;
    QAction *m_clear = nullptr;
    bool m_iconsAdded = false;
};
