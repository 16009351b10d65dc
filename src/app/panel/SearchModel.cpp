#include "app/panel/SearchModel.h"

SearchModel::SearchModel(QObject *parent) : QObject(parent) {}

void SearchModel::setActive(bool active)
{
    m_active = active;
    Q_EMIT isActiveChanged(active);
}

void SearchModel::setMode(Mode mode)
{
    m_mode = mode;
    Q_EMIT modeChanged(mode);
}

void SearchModel::setQuery(const QString &query)
{
    m_query = query;
    Q_EMIT queryChanged(query);
}

void SearchModel::setSelection(int selection)
{
    m_selection = selection;
    Q_EMIT selectionChanged(selection);
}

void SearchModel::open(Mode mode)
{
    ++m_focusRequest;
    Q_EMIT focusRequestChanged(m_focusRequest);
    if (!m_active || m_mode != mode) {
        setQuery(QString());
        setSelection(0);
    }
    setMode(mode);
    setActive(true);
}
