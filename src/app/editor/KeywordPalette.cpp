#include "app/editor/KeywordPalette.h"

#include <QAction>

KeywordPalette::KeywordPalette(qsizetype slashAt, QWidget *parent)
    : QMenu(parent), m_slashAt(slashAt)
{
    setObjectName(QStringLiteral("keywordPalette"));
    // A menu is a window of its own, drawn in the application's colours:
    // it takes those of the window it opens over (a dark theme's panel).
    if (parent) setPalette(parent->window()->palette());
    setTitle(QStringLiteral("Mots-clés"));
    setToolTipsVisible(true);
    for (const NoteKeyword keyword : NoteKeyword::allCases()) {
        const QString raw = keyword.rawValue();
        // The text after the tab is drawn in the menu's second column.
        QAction *item = addAction(raw + u'\t' + keyword.title());
        item->setObjectName(QStringLiteral("keyword-") + raw);
        item->setToolTip(keyword.summary());
        item->setData(int(NoteKeyword::Value(keyword)));
        connect(item, &QAction::triggered, this,
                [this, keyword] { Q_EMIT chosen(keyword, m_slashAt); });
    }
}

QAction *KeywordPalette::action(NoteKeyword keyword) const
{
    for (QAction *item : actions())
        if (item->data().toInt() == int(NoteKeyword::Value(keyword))) return item;
    return nullptr;
}

void KeywordPalette::popUp(KeywordPalette *palette, QPoint pos, QWidget *view)
{
    palette->popup(view->mapToGlobal(pos));
}
