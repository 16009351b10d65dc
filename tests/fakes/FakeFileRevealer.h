#pragma once

#include "platform/FileRevealer.h"

#include <QStringList>

// Records what would have been shown in the file manager.
class FakeFileRevealer final : public FileRevealer {
public:
    void reveal(const QString &path) override;

    QStringList revealed;
};
