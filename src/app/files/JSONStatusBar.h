#pragma once

#include "core/textfile/JSONValidationIssue.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

// The row under a JSON file's editor: "JSON valide", or the first issue as a
// button that takes the caret to it.
class JSONStatusBar : public QWidget {
    Q_OBJECT

public:
    explicit JSONStatusBar(QWidget *parent = nullptr);

    const std::optional<JSONValidationIssue> &issue() const { return m_issue; }
    void setIssue(const std::optional<JSONValidationIssue> &issue);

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

    std::optional<JSONValidationIssue> m_issue;
    QColor m_issueMark;
    QColor m_validMark;
    QLabel *m_icon = nullptr;
    QPushButton *m_issueButton = nullptr;
    QLabel *m_validLabel = nullptr;
};
