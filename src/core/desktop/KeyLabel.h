#pragma once

#include <QKeyCombination>
#include <QString>

// How the program writes a key or a key combination wherever a user reads
// one: menus, tool tips, the settings, the shortcut recorder, the search
// overlay's hints, the tray menu. The modifiers come first, each followed by
// "+", in the order Ctrl, Alt, Maj, Super; then the key: a named key in the
// words of Qt's French translation, as French desktops write them ("Échap",
// "Entrée", "Tab", "Espace", "Effacement", "Suppr", "Début", "Fin",
// "Page préc", "Page suiv"), an arrow as its glyph (←, →, ↑, ↓), a function
// key as "F1"…"F35", and a key that types a character as that character in
// upper case.
namespace KeyLabel {

// The name of `key` alone; empty for a key without one here.
QString keyName(Qt::Key key);

// The modifiers of `modifiers` (the keypad flag is no key and is left out),
// then `keyName`: the one place that joins them.
QString text(Qt::KeyboardModifiers modifiers, const QString &keyName);

// text(modifiers, keyName(key)).
QString text(QKeyCombination combination);

} // namespace KeyLabel
