#pragma once

#include <QString>

// The cause of a failed file operation in words the user reads. strerror
// follows the user's locale and stays English where glibc's translations are
// missing, so the causes a user can act on have French texts of their own.
namespace FileErrorText {

// The French text for an errno value among ENOSPC, EDQUOT, EFBIG, EROFS,
// EACCES, EISDIR, ENOTDIR, EIO, ENAMETOOLONG and ELOOP; a null string for any
// other value.
QString known(int code);

// known(code), or Qt's text for the code (translated once the application
// loads Qt's French catalogue).
QString describe(int code);

} // namespace FileErrorText
