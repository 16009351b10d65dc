// Layout translations: keyCode scans up to 128 keys and runs at every read of
// the effective show/hide shortcut.
#include "platform/x11/NamedKeyboardLayout.h"

#include <benchmark/benchmark.h>

namespace {

void BM_KeyboardLayout_keyCode(benchmark::State &state, const char *layoutName, const char *text)
{
    const auto layout = NamedKeyboardLayout::create(QString::fromLatin1(layoutName));
    const QString character = QString::fromUtf8(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(layout->keyCode(character));
}

void BM_KeyboardLayout_character(benchmark::State &state)
{
    const auto layout = NamedKeyboardLayout::create(QStringLiteral("fr"));
    for (auto _ : state)
        benchmark::DoNotOptimize(layout->character(33));
}

} // namespace

BENCHMARK_CAPTURE(BM_KeyboardLayout_keyCode, fr_a, "fr", "a");
BENCHMARK_CAPTURE(BM_KeyboardLayout_keyCode, ru_a_none, "ru", "a");
BENCHMARK(BM_KeyboardLayout_character);
