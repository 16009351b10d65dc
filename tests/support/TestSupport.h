#pragma once

#include <QString>

// Shared helpers for the tests.
namespace TestSupport {

// Path of a file under tests/data.
inline QString dataPath(const QString &relative)
{
    return QStringLiteral(ONDREL_TEST_DATA_DIR "/") + relative;
}

// Path of a built binary (build/bin).
inline QString binPath(const QString &name)
{
    return QStringLiteral(ONDREL_BIN_DIR "/") + name;
}

} // namespace TestSupport
