#pragma once

#include <QObject>
#include <QString>

// The state of the search and clipboard overlay, driven by the panel, the
// application's commands and the status menu. Only a change is announced:
// the overlay resets its selection when the mode or the query changes, and a
// repeated value must not do that.
class SearchModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive WRITE setActive NOTIFY isActiveChanged)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(int focusRequest READ focusRequest NOTIFY focusRequestChanged)

public:
    enum class Mode { notes, clipboard };
    Q_ENUM(Mode)

    explicit SearchModel(QObject *parent = nullptr);

    bool isActive() const { return m_active; }
    Mode mode() const { return m_mode; }
    const QString &query() const { return m_query; }
    int selection() const { return m_selection; }
    int focusRequest() const { return m_focusRequest; }

    // Only the host closes the overlay.
    void setActive(bool active);
    void setMode(Mode mode);
    void setQuery(const QString &query);
    void setSelection(int selection);

    // Asks for the field's focus; a closed overlay, or one open in the other
    // mode, starts with an empty query and the first row; then shows `mode`.
    // Opening again in the same mode keeps the query and the selection.
    void open(Mode mode);

Q_SIGNALS:
    void isActiveChanged(bool isActive);
    void modeChanged(SearchModel::Mode mode);
    void queryChanged(const QString &query);
    void selectionChanged(int selection);
    void focusRequestChanged(int focusRequest);

private:
    bool m_active = false;
    Mode m_mode = Mode::notes;
    QString m_query;
    int m_selection = 0;
    int m_focusRequest = 0;
};
