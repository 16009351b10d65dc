#include "fakes/FakeFileRevealer.h"

void FakeFileRevealer::reveal(const QString &path, std::function<void()> failed)
{
    revealed << path;
    if (fails && failed) failed();
}
