#pragma once

#include <QString>

// The user's notes, settings and caches are for the user alone: folders and
// files that the program creates for them are 0700 and 0600, whatever the
// umask. What exists already keeps its mode.
namespace PrivateFiles {

constexpr unsigned folderMode = 0700;
constexpr unsigned fileMode = 0600;

// Creates `folder` with every missing parent, each new one 0700; existing
// folders stay as they are. False with errno set when a folder could not be
// made (ENOTDIR when something else is in the way).
bool makePath(const QString &folder);

// Makes the folder of `path` (makePath) and, when nothing is at `path`, an
// empty file 0600, for stores that replace their file through QSaveFile,
// which keeps the mode of the file it replaces. False with errno set on
// failure; something already at `path` is success.
bool createFile(const QString &path);

} // namespace PrivateFiles
