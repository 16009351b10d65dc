#pragma once

#include <cstdio>
#include <cstdlib>

// How a fuzz target reports a broken property: an abort, which libFuzzer
// keeps as a crash and the replay under ctest fails on.

[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

inline void require(bool condition)
{
    if (!condition) std::abort();
}
