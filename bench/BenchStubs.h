#pragma once

#include "platform/AutostartService.h"
#include "platform/ClipboardSource.h"
#include "platform/FileRevealer.h"
#include "platform/KeyboardLayout.h"

#include <QStringList>

#include <functional>
#include <optional>

// Platform services that answer nothing: the benchmarks time the program's
// own work, never a desktop's.
struct NoLayout final : KeyboardLayout {
    std::optional<quint32> keyCode(const QString &) const override { return std::nullopt; }
    std::optional<QString> character(quint32) const override { return std::nullopt; }
};

struct NoClipboard final : ClipboardSource {
    qint64 changeCount() const override { return 0; }
    QStringList formats() const override { return {}; }
    std::optional<QString> text() const override { return std::nullopt; }
};

struct NoRevealer final : FileRevealer {
    void reveal(const QString &, std::function<void()>) override {}
};

struct NoAutostart final : AutostartService {
    Status status() const override { return Status::notRegistered; }
    bool setRegistered(bool, QString *) override { return true; }
};
