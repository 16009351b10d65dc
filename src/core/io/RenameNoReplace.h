#pragma once

#include <QByteArray>

// Moves the file `from` to `to` (encoded file names) unless `to` exists,
// atomically where the file system allows it. False with errno set on
// failure; EEXIST when `to` exists. Both names then stay as they were.
bool renameNoReplace(const QByteArray &from, const QByteArray &to);
