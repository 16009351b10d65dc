/*
 * Keeps both texts, and what() returns the detail.
 */
#include "core/notes/NoteFileError.h"

NoteFileError::NoteFileError(const QString &message, const QString &detail)
    : std::runtime_error(detail.toStdString()), m_message(message), m_detail(detail)
{}
