#include "fakes/FakeFileRevealer.h"

void FakeFileRevealer::reveal(const QString &path)
{
    revealed << path;
}
