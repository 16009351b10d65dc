/*
 * Gives each of the nine note commands its French title and key equivalent, and maps a key event
 * back to a command. matching checks exact modifier sets, comparing letters case-insensitively and
 * other keys by code.
 */
#include "app/services/NoteCommand.h"

#include <QKeyEvent>

QList<NoteCommand> NoteCommand::all()
{
    // The same order as the Kind enum.
    return {Older, Newer, NewNote, Newest, Delete, Restore, Search, Clipboard, CaptureText};
}

QString NoteCommand::title() const
{
    switch (m_kind) {
    case Older:
        return QStringLiteral("Note précédente");
    case Newer:
        return QStringLiteral("Note suivante");
    case NewNote:
        return QStringLiteral("Nouvelle note");
    case Newest:
        return QStringLiteral("Aller à la plus récente");
    case Delete:
        return QStringLiteral("Supprimer la note");
    case Restore:
        return QStringLiteral("Restaurer la note supprimée");
    case Search:
        return QStringLiteral("Rechercher dans les notes");
    case Clipboard:
        return QStringLiteral("Historique du presse-papiers");
    case CaptureText:
        return QStringLiteral("Capturer du texte à l’écran");
    }
    // Reached only with a value outside the enum.
    Q_UNREACHABLE();
}

QKeyCombination NoteCommand::shortcut() const
{
    // These three modifier sets are the only ones matching accepts.
    constexpr auto cmd = Qt::ControlModifier;
    constexpr auto cmdOption = Qt::ControlModifier | Qt::AltModifier;
    constexpr auto cmdShift = Qt::ControlModifier | Qt::ShiftModifier;
    switch (m_kind) {
    case Older:
        return QKeyCombination(cmdOption, Qt::Key_Left);
    case Newer:
        return QKeyCombination(cmdOption, Qt::Key_Right);
    case NewNote:
        return QKeyCombination(cmd, Qt::Key_N);
    case Newest:
        return QKeyCombination(cmd, Qt::Key_J);
    case Delete:
        return QKeyCombination(cmdOption, Qt::Key_Backspace);
    case Restore:
        return QKeyCombination(cmdOption, Qt::Key_Z);
    case Search:
        return QKeyCombination(cmdShift, Qt::Key_F);
    case Clipboard:
        return QKeyCombination(cmdShift, Qt::Key_V);
    case CaptureText:
        return QKeyCombination(cmdShift, Qt::Key_T);
    }
    Q_UNREACHABLE();
}

namespace {

// The key's character, lower-cased; 0 for keys that type no character.
char32_t lowerCharacter(int key)
{
    // Key codes below Qt::Key_Escape are Unicode code points; the special keys start there.
    if (key <= 0 || key >= Qt::Key_Escape) return 0;
    // Letter keys carry upper-case codes (Qt::Key_F is 'F'), so lowering turns 'F' into 'f' for
    // the comparisons below.
    return QChar::toLower(char32_t(key));
}

} // namespace

std::optional<NoteCommand> NoteCommand::matching(const QKeyEvent &event)
{
    // Only these four modifiers count; the keypad flag and any others are dropped before the exact
    // comparison.
    const Qt::KeyboardModifiers mods =
        event.modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event.key();
    const char32_t c = lowerCharacter(key);
    if (mods == Qt::ControlModifier) {
        if (c == U'n') return NewNote;
        if (c == U'j') return Newest;
        return std::nullopt;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (c == U'f') return Search;
        if (c == U'v') return Clipboard;
        if (c == U't') return CaptureText;
        return std::nullopt;
    }
    // Backspace and the arrows have codes at or above Qt::Key_Escape, so they are compared by key,
    // not by character.
    if (mods == (Qt::ControlModifier | Qt::AltModifier)) {
        if (key == Qt::Key_Backspace) return Delete;
        if (key == Qt::Key_Left) return Older;
        if (key == Qt::Key_Right) return Newer;
        if (c == U'z') return Restore;
        return std::nullopt;
    }
    return std::nullopt;
}
