#pragma once

#include <QString>
#include <QStringView>

// Cleans pasted plain text: line breaks become line feeds, typographic bullets
// at a line's start become Markdown list markers, and trailing whitespace goes.
namespace PastedTextCleaner {

QString clean(QStringView pasted);

} // namespace PastedTextCleaner
