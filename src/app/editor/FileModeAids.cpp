/*
 * Attaches to one PlainTextView as its child and viewport event filter. For .env files it collects
 * the starts of the lines to reveal (those the selection touches and the one under the pointer)
 * and hands them to the view on caret, selection, pointer and language changes, while masking
 * follows the settings preference or the window's toggle. For JSON, a single-shot timer restarted
 * by scheduleJsonValidation() runs the validator; the issue is stored, emitted and turned into a
 * one-character underline range that revealJsonIssue() can select.
 */
#include "app/editor/FileModeAids.h"

#include "app/editor/PlainTextView.h"
#include "app/services/AppSettings.h"
#include "core/text/TextLines.h"
#include "core/textfile/JsonValidator.h"

#include <QMouseEvent>

FileModeAids::FileModeAids(PlainTextView *view) : QObject(view), m_view(view)
{
    m_jsonTimer.setSingleShot(true);
    m_jsonTimer.setInterval(jsonCheckDelay);
    connect(&m_jsonTimer, &QTimer::timeout, this, &FileModeAids::runJsonCheck);

    // Moving the caret or the selection to other lines reveals them; the
    // host's own updates refresh once when they are done.
    auto refresh = [this] {
        if (!m_view->isApplying()) refreshEnvReveal();
    };
    connect(view, &QPlainTextEdit::cursorPositionChanged, this, refresh);
    connect(view, &QPlainTextEdit::selectionChanged, this, refresh);

    // Mouse tracking delivers MouseMove without a button held, which the hover reveal needs.
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
}

bool FileModeAids::isEnv() const
{
    return m_view->syntaxLanguage() == SyntaxLanguage::env;
}

bool FileModeAids::isJson() const
{
    return m_view->syntaxLanguage() == SyntaxLanguage::json;
}

void FileModeAids::followMaskPreference(const AppSettings *settings)
{
    // Drops the connections to any earlier settings, so only one object drives the preference.
    if (m_settings) disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    m_maskPreference = settings ? settings->maskEnvValues() : true;
    setMasking(m_maskPreference);
    if (!settings) return;
    // Every stored preference announces itself here, after the getter holds
    // it: only a change of this one overrides the window's own toggle.
    connect(settings, &AppSettings::defaultsChanged, this, [this] {
        const bool value = m_settings->maskEnvValues();
        if (value == m_maskPreference) return;
        m_maskPreference = value;
        setMasking(value);
    });
    // Forgetting destroyed settings keeps the lambda above from reading them.
    connect(settings, &QObject::destroyed, this, [this] { m_settings = nullptr; });
}

void FileModeAids::setMasking(bool enabled)
{
    m_view->setEnvMaskingEnabled(enabled);
}

void FileModeAids::toggleEnvMasking()
{
    if (!isEnv()) return;
    // Flips the view's current state, whatever the preference says.
    setMasking(!m_view->envMaskingEnabled());
}

QSet<qsizetype> FileModeAids::linesTouched(QStringView text, qsizetype selectionStart,
                                           qsizetype selectionEnd)
{
    QSet<qsizetype> starts;
    const qsizetype length = text.size();
    if (length == 0) return starts;
    const qsizetype start = std::clamp<qsizetype>(selectionStart, 0, length);
    // The end is kept between start and the text's length: a start of 5 with an end of 2 gives 5.
    const qsizetype end = std::min(std::max(selectionEnd, start), length);
    TextLines::Line line = TextLines::lineAt(text, start);
    for (;;) {
        starts.insert(line.start);
        // A selection ending at the next line's start reveals that line too.
        if (end < line.end || line.end <= line.start || line.end == line.contentEnd) break;
        line = TextLines::lineAt(text, line.end);
    }
    return starts;
}

std::optional<qsizetype> FileModeAids::hoveredLineStart() const
{
    if (!m_hoverPoint) return std::nullopt;
    const QString &text = m_view->text();
    const qsizetype index =
        std::min<qsizetype>(m_view->cursorForPosition(*m_hoverPoint).position(), text.size());
    return TextLines::lineAt(text, index).start;
}

void FileModeAids::refreshEnvReveal()
{
    // A restyle would drop the preedit's formats; the commit refreshes.
    if (!isEnv() || m_view->isComposing()) return;
    const QTextCursor caret = m_view->textCursor();
    QSet<qsizetype> starts =
        linesTouched(m_view->text(), caret.selectionStart(), caret.selectionEnd());
    // The hovered line is revealed on top of the selection's lines.
    if (const auto hovered = hoveredLineStart()) starts.insert(*hovered);
    m_view->setRevealedLineStarts(starts);
}

bool FileModeAids::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseMove && isEnv()) {
            // Only the active window follows the pointer.
            if (m_view->window()->isActiveWindow()) {
                const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
                // The line before and after the move are compared, so a restyle happens only when
                // the pointer crosses into another line.
                const auto before = hoveredLineStart();
                m_hoverPoint = point;
                if (hoveredLineStart() != before) refreshEnvReveal();
            }
        } else if (event->type() == QEvent::Leave && m_hoverPoint) {
            m_hoverPoint.reset();
            refreshEnvReveal();
        }
    }
    return QObject::eventFilter(watched, event);
}

void FileModeAids::languageChanged(bool wasJson)
{
    if (isJson()) {
        scheduleJsonValidation();
        return;
    }
    m_jsonTimer.stop();
    // The underline is cleared and no issue emitted only when the file was JSON or an issue
    // remains; the new language may be .env, which the refresh handles.
    if (wasJson || m_issue) applyJsonIssue(std::nullopt);
    refreshEnvReveal();
}

void FileModeAids::scheduleJsonValidation()
{
    m_jsonTimer.stop();
    // Stopping first makes each call restart the full delay; outside JSON the timer only stops.
    if (isJson()) m_jsonTimer.start();
}

void FileModeAids::runJsonCheck()
{
    // The language may have changed since the check was scheduled.
    if (!isJson()) return;
    // The view's jsonc() setting goes to the validator with the text.
    applyJsonIssue(JsonValidator::validate(m_view->text(), m_view->jsonc()));
}

void FileModeAids::applyJsonIssue(const std::optional<JsonValidationIssue> &issue)
{
    m_issue = issue;
    Q_EMIT jsonChecked(issue);
    const qsizetype length = m_view->text().size();
    // An empty text gets no underline.
    if (issue && length > 0) {
        // An issue at the very end (an unexpected end) marks the last character.
        m_issueRange = TextRange{std::min(issue->offset, length - 1), 1};
    } else {
        m_issueRange.reset();
    }
    m_view->setIssueUnderline(m_issueRange);
}

void FileModeAids::revealJsonIssue()
{
    if (!m_issue) return;
    const qsizetype length = m_view->text().size();
    // An offset at the text's end leaves the caret there with no selection.
    const qsizetype at = std::clamp<qsizetype>(m_issue->offset, 0, length);
    QTextCursor cursor(m_view->document());
    cursor.setPosition(int(at));
    if (at < length) cursor.setPosition(int(at + 1), QTextCursor::KeepAnchor);
    m_view->setTextCursor(cursor);
    m_view->ensureCursorVisible();
    m_view->setFocus(Qt::OtherFocusReason);
}
