#pragma once

#include "core/textfile/JsonValidationIssue.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

// The row under a JSON file's editor: "JSON valide", or the first issue as a
// button that takes the caret to it.
class JsonStatusBar : public QWidget {
    Q_OBJECT

public:
    explicit JsonStatusBar(QWidget *parent = nullptr);

    const std::optional<JsonValidationIssue> &issue() const { return m_issue; }
    void setIssue(const std::optional<JsonValidationIssue> &issue);

    static QString validText();
    static QString revealToolTip();

Q_SIGNALS:
    void revealRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void createWidgets();
    void connectSignals();
    // The colours that follow the bar's palette, not the issue.
    void applyColors();
    void showIssue();

    std::optional<JsonValidationIssue> m_issue;
    QColor m_issueMark;
    QColor m_validMark;
    QLabel *m_icon = nullptr;
    QPushButton *m_issueButton = nullptr;
    QLabel *m_validLabel = nullptr;
};
