#pragma once

#include <QString>

#include <functional>

// Shows a file or folder in the user's file manager, selected in the folder
// that holds it. Asynchronous: when nothing at all can show it (no file
// manager answers and no program opens folders), `failed` is called later,
// so that the window the user acted in says so.
class FileRevealer {
public:
    FileRevealer() = default;
    FileRevealer(const FileRevealer &) = delete;
    FileRevealer &operator=(const FileRevealer &) = delete;
    virtual ~FileRevealer() = default;

    virtual void reveal(const QString &path, std::function<void()> failed) = 0;
};
