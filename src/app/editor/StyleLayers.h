#pragma once

#include "app/editor/StyleTable.h"

#include <QList>

#include <algorithm>

// What one span does to the attributes under it. A font replaces the whole
// font (and the traits added to the one it replaces); bold and italic add
// their trait to whatever font the run ends up with; colours replace.
struct StyleEffect {
    qint8 font = -1;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    qint8 foreground = -2; // -2 leaves the colour as it is
    qint8 background = -2;
};

// A styled piece of a block: offset, length, style id.
struct StyledPiece {
    qsizetype start = 0;
    qsizetype length = 0;
    int style = 0;
};

// The spans of one restyle in the order they apply, merged by a sweep into
// disjoint runs: where spans overlap, a later one goes on top.
class StyleLayers {
public:
    void add(qsizetype start, qsizetype end, const StyleEffect &effect)
    {
        if (end <= start) return;
        const int order = int(m_effects.size());
        m_effects.append(effect);
        m_events.append({start, order, true});
        m_events.append({end, order, false});
    }

    // Calls out(start, end, style) for consecutive segments covering [0, size).
    template <class Out> void sweep(qsizetype size, Out &&out)
    {
        std::sort(m_events.begin(), m_events.end(),
                  [](const Event &a, const Event &b) { return a.position < b.position; });
        QList<int> active; // orders, ascending
        qsizetype at = 0;
        qsizetype i = 0;
        while (at < size) {
            while (i < m_events.size() && m_events[i].position <= at) {
                const Event &e = m_events[i++];
                const auto it = std::lower_bound(active.begin(), active.end(), e.order);
                if (e.starts)
                    active.insert(it, e.order);
                else if (it != active.end() && *it == e.order)
                    active.erase(it);
            }
            const qsizetype next =
                i < m_events.size() ? std::min(m_events[i].position, size) : size;
            StyleTable::Style style;
            for (int order : active)
                apply(style, m_effects[order]);
            out(at, next, style);
            at = next;
        }
    }

private:
    struct Event {
        qsizetype position;
        int order;
        bool starts;
    };

    static void apply(StyleTable::Style &style, const StyleEffect &e)
    {
        if (e.font >= 0) {
            style.font = quint8(e.font);
            style.bold = style.italic = false;
        }
        style.bold |= e.bold;
        style.italic |= e.italic;
        style.strike |= e.strike;
        if (e.foreground != -2) style.foreground = e.foreground;
        if (e.background != -2) style.background = e.background;
    }

    QList<StyleEffect> m_effects;
    QList<Event> m_events;
};
