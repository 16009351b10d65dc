#pragma once

#include "core/text/TextRange.h"
#include "core/textfile/JsonValidationIssue.h"

#include <QObject>
#include <QPoint>
#include <QSet>
#include <QStringView>
#include <QTimer>

#include <optional>

class AppSettings;
class PlainTextView;

// What a text-file window's view adds for two languages.
//
// .env files: values are masked unless masking is off for the window; the
// lines the user works on stay readable (every line the selection touches,
// and the line under the pointer while the window is active). The window
// starts from the "maskEnvValues" preference and follows its changes; its
// own toggle (Ctrl+Shift+M) lasts until the preference itself changes.
//
// JSON files: the text is checked 300 ms after the last change; the first
// issue is reported (jsonChecked) and its character underlined in red. An
// edit removes the underline (the styler drops it), the next check puts it
// back.
class FileModeAids : public QObject {
    Q_OBJECT

public:
    static constexpr int jsonCheckDelay = 300;

    explicit FileModeAids(PlainTextView *view);

    // The preference "maskEnvValues": read now, then followed through the
    // settings' after-write signal. Without settings the preference is true.
    void followMaskPreference(const AppSettings *settings);
    bool maskPreference() const { return m_maskPreference; }
    // Switches masking for this window only, in an .env file; the preference
    // is not written.
    void toggleEnvMasking();

    // Recomputes the revealed lines; restyles only when they changed.
    void refreshEnvReveal();
    std::optional<qsizetype> hoveredLineStart() const;
    // The start of every line from the one holding `selectionStart` to the
    // one holding `selectionEnd`; a selection ending exactly at a line start
    // takes that line too. Empty for an empty text.
    static QSet<qsizetype> linesTouched(QStringView text, qsizetype selectionStart,
                                        qsizetype selectionEnd);

    const std::optional<JsonValidationIssue> &jsonIssue() const { return m_issue; }
    // The underlined character of the last issue shown.
    std::optional<TextRange> jsonIssueRange() const { return m_issueRange; }
    // The single-shot timer of the pending check; each change restarts it.
    const QTimer &jsonCheckTimer() const { return m_jsonTimer; }
    // (Re)starts the 300 ms wait before the check, for a JSON file only.
    void scheduleJsonValidation();
    // Selects the issue's character (the empty range at the end of the text
    // for an issue there), shows it and focuses the view.
    void revealJsonIssue();

    // From the view, after the language or the JSON comments setting changed.
    void languageChanged(bool wasJson);

Q_SIGNALS:
    // Every check result, and none when the file stops being JSON.
    void jsonChecked(const std::optional<JsonValidationIssue> &issue);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isEnv() const;
    bool isJson() const;
    void setMasking(bool enabled);
    void runJsonCheck();
    void applyJsonIssue(const std::optional<JsonValidationIssue> &issue);

    PlainTextView *m_view;
    const AppSettings *m_settings = nullptr;
    bool m_maskPreference = true;
    // Where the pointer is over the text (viewport coordinates); the line
    // under it is found at each refresh, so edits above it never leave a
    // stale line revealed.
    std::optional<QPoint> m_hoverPoint;
    std::optional<JsonValidationIssue> m_issue;
    std::optional<TextRange> m_issueRange;
    QTimer m_jsonTimer;
};
