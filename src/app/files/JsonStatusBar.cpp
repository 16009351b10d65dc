/*
 * Builds the row under a JSON editor and keeps its colours readable on the bar's palette.
 * createWidgets() lays out a mark label, a flat button that emits revealRequested(), and a valid
 * label. setIssue() stores an issue that differs from the current one, and showIssue() shows
 * either the button or the label and paints the mark. applyColors() derives the red and green from
 * the bar's button colour, and on every palette change changeEvent() runs it again, then
 * showIssue().
 */
#include "app/files/JsonStatusBar.h"

#include "app/shared/EditorPalette.h"

#include <QEvent>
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

JsonStatusBar::JsonStatusBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("jsonStatusBar"));
    createWidgets();
    connectSignals();
    // applyColors() goes first because showIssue() reads the colours it sets.
    applyColors();
    showIssue();
}

void JsonStatusBar::createWidgets()
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("jsonStatusIcon"));
    m_icon->setFont(captionFont(this));
    // Drawn in the mark's colour (showIssue()): on the bar's button colour a
    // label would otherwise take the button text colour.
    m_icon->setForegroundRole(QPalette::WindowText);

    m_issueButton = new QPushButton(this);
    m_issueButton->setObjectName(QStringLiteral("jsonIssueButton"));
    m_issueButton->setFlat(true);
    m_issueButton->setCursor(Qt::PointingHandCursor);
    m_issueButton->setFont(captionFont(this));
    m_issueButton->setToolTip(revealToolTip());
    // The style sheet sets no colour; the text colour comes from the palette set in applyColors().
    m_issueButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));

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
    layout->addStretch(1);
}

void JsonStatusBar::connectSignals()
{
    connect(m_issueButton, &QPushButton::clicked, this, &JsonStatusBar::revealRequested);
}

void JsonStatusBar::setIssue(const std::optional<JsonValidationIssue> &issue)
{
    // An equal issue is not redrawn.
    if (issue == m_issue) return;
    m_issue = issue;
    showIssue();
}

void JsonStatusBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The m_icon check skips palette changes that come before createWidgets() has built the
    // children.
    if (event->type() == QEvent::PaletteChange && m_icon) {
        applyColors();
        showIssue();
    }
}

void JsonStatusBar::applyColors()
{
    // Red and green as readable on the bar, light or dark: the issue is
    // text, the mark a symbol. (The issue's own button has a style sheet,
    // which keeps its palette from following the bar's.)
    const QColor under = palette().color(QPalette::Button);
    m_issueMark = EditorPalette::errorText(under);
    m_validMark = EditorPalette::readable(QColor(0x24, 0x8a, 0x3d), under, 3.0);
    QPalette issue = m_issueButton->palette();
    issue.setColor(QPalette::ButtonText, m_issueMark);
    // The button's own palette is copied, given the red as its button text and set back.
    m_issueButton->setPalette(issue);
}

void JsonStatusBar::showIssue()
{
    QPalette icon = m_icon->palette();
    // The icon's palette is copied and given the mark colour: red with an issue, green without
    // one.
    icon.setColor(QPalette::WindowText, m_issue ? m_issueMark : m_validMark);
    m_icon->setPalette(icon);
    if (m_issue) {
        m_icon->setText(QStringLiteral("⚠"));
        m_issueButton->setText(m_issue->display());
    } else {
        m_icon->setText(QStringLiteral("✔"));
    }
    m_issueButton->setVisible(m_issue.has_value());
    m_validLabel->setVisible(!m_issue.has_value());
}

QString JsonStatusBar::validText()
{
    return QStringLiteral("JSON valide");
}

QString JsonStatusBar::revealToolTip()
{
    return QStringLiteral("Aller à l’erreur");
}
