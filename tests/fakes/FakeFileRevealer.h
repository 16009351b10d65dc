#pragma once

#include "platform/FileRevealer.h"

#include <QStringList>

// Records what would have been shown in the file manager; with `fails`,
// nothing could show it.
class FakeFileRevealer final : public FileRevealer {
public:
    void reveal(const QString &path, std::function<void()> failed) override;

    QStringList revealed;
    bool fails = false;
};
