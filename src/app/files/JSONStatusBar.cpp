/*
 * Builds the row under a JSON editor and keeps it in step with the current issue. createWidgets()
 * lays out a mark label, a flat button that emits revealRequested() when clicked, and a valid
 * label. setIssue() stores an issue that differs from the current one, and showIssue() swaps the
 * mark and shows either the button or the label. Colours are fixed in style sheets: red for an
 * issue, green when valid.
 */
#include "app/files/JSONStatusBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QFont captionFont(const QWidget *widget)
{
    QFont font = widget->font();
    // Captions are 85% of the widget's font, so 10 pt becomes 8.5 pt.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

} // namespace

JSONStatusBar::JSONStatusBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("jsonStatusBar"));
    createWidgets();
    connectSignals();
    // m_issue starts empty, so the bar opens in its valid state.
    showIssue();
}

void JSONStatusBar::createWidgets()
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("jsonStatusIcon"));
    m_icon->setFont(captionFont(this));

    m_issueButton = new QPushButton(this);
    m_issueButton->setObjectName(QStringLiteral("jsonIssueButton"));
    m_issueButton->setFlat(true);
    m_issueButton->setCursor(Qt::PointingHandCursor);
    m_issueButton->setFont(captionFont(this));
    m_issueButton->setToolTip(revealToolTip());
    m_issueButton->setStyleSheet(QStringLiteral("QPushButton { color: #d70015; border: none; "
                                                "padding: 0; text-align: left; }"));

    m_validLabel = new QLabel(validText(), this);
    m_validLabel->setObjectName(QStringLiteral("jsonValidLabel"));
    m_validLabel->setFont(captionFont(this));
    m_validLabel->setForegroundRole(QPalette::PlaceholderText);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 5, 12, 5);
    layout->setSpacing(6);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addWidget(m_issueButton, 0, Qt::AlignVCenter);
    layout->addWidget(m_validLabel, 0, Qt::AlignVCenter);
    // The stretch keeps the three items packed to the left.
    layout->addStretch(1);
}

void JSONStatusBar::connectSignals()
{
    connect(m_issueButton, &QPushButton::clicked, this, &JSONStatusBar::revealRequested);
}

void JSONStatusBar::setIssue(const std::optional<JSONValidationIssue> &issue)
{
    // An equal issue changes nothing on screen, so it is not redrawn.
    if (issue == m_issue) return;
    m_issue = issue;
    showIssue();
}

void JSONStatusBar::showIssue()
{
    if (m_issue) {
        m_icon->setText(QStringLiteral("⚠"));
        m_icon->setStyleSheet(QStringLiteral("color: #d70015;"));
        // While valid, the button keeps its last text but is hidden.
        m_issueButton->setText(m_issue->display());
    } else {
        m_icon->setText(QStringLiteral("✔"));
        m_icon->setStyleSheet(QStringLiteral("color: #248a3d;"));
    }
    m_issueButton->setVisible(m_issue.has_value());
    m_validLabel->setVisible(!m_issue.has_value());
}

QString JSONStatusBar::validText()
{
    return QStringLiteral("JSON valide");
}

QString JSONStatusBar::revealToolTip()
{
    return QStringLiteral("Aller à l’erreur");
}
