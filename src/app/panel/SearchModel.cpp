/*
 * Holds the overlay's state. Each setter stores its value and emits only when the value differs.
 * `open` bumps the focus counter and applies a reset, mode and activation in that order.
 */
#include "app/panel/SearchModel.h"

SearchModel::SearchModel(QObject *parent) : QObject(parent) {}

void SearchModel::setActive(bool active)
{
    if (active == m_active) return;
    m_active = active;
    Q_EMIT isActiveChanged(active);
}

void SearchModel::setMode(Mode mode)
{
    if (mode == m_mode) return;
    m_mode = mode;
    Q_EMIT modeChanged(mode);
}

void SearchModel::setQuery(const QString &query)
{
    if (query == m_query) return;
    m_query = query;
    Q_EMIT queryChanged(query);
}

void SearchModel::setSelection(int selection)
{
    if (selection == m_selection) return;
    m_selection = selection;
    Q_EMIT selectionChanged(selection);
}

void SearchModel::open(Mode mode)
{
    // The counter rises on every call, so each `open` emits a change even when the overlay is
    // already open in that mode.
    ++m_focusRequest;
    Q_EMIT focusRequestChanged(m_focusRequest);
    if (!m_active || m_mode != mode) {
        // The query and selection are reset before the mode and activation change, so listeners to
        // those signals already see the reset state.
        setQuery(QString());
        setSelection(0);
    }
    setMode(mode);
    setActive(true);
}
