#pragma once

#include <QString>

// Shows a file or folder in the user's file manager, selected in the folder
// that holds it. Asynchronous and silent: a file manager that cannot be
// reached is nothing the user must be told about.
class FileRevealer {
public:
    FileRevealer() = default;
    FileRevealer(const FileRevealer &) = delete;
    FileRevealer &operator=(const FileRevealer &) = delete;
    virtual ~FileRevealer() = default;

    virtual void reveal(const QString &path) = 0;
};
