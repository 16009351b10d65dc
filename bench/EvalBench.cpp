// Note evaluation: mixed notes of growing length (arithmetic, percentages,
// variables and line references, conversions, bases, dates and clock times,
// a quarter of prose, sum blocks), the keyword summary of a sum note, and
// the pass after a keystroke in notes of up to 50,000 lines.
#include "BenchNotes.h"

#include "core/eval/CalcEngine.h"
#include "core/eval/CalcEngineDetail.h"
#include "core/eval/KeywordCalculator.h"
#include "core/eval/NoteEvaluation.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

// One block of a mixed note; blocks are separated by a blank line, so each
// has its own sum and average.
const QStringList &blockLines()
{
    static const QStringList lines = {
        QStringLiteral("# Budget de mars"),
        QStringLiteral("loyer = 850"),
        QStringLiteral("courses = 320,50"),
        QStringLiteral("transport = 75 + 12 * 2"),
        QStringLiteral("loyer + courses + transport"),
        QStringLiteral("20 % de 1 250 €"),
        QStringLiteral("1 500 € - 15 %"),
        QStringLiteral("ligne 3 * 2"),
        QStringLiteral("5 km en m"),
        QStringLiteral("3,5 h en min"),
        QStringLiteral("100 °F en °C"),
        QStringLiteral("2 GiB en MB"),
        QStringLiteral("255 en hex"),
        QStringLiteral("0b1010_0101 + 1"),
        QStringLiteral("0xFF * 2"),
        QStringLiteral("12/03/2024 + 3 semaines"),
        QStringLiteral("du 12/3 au 15/3"),
        QStringLiteral("aujourd'hui + 10 jours"),
        QStringLiteral("14h30 + 2h15"),
        QStringLiteral("de 9h à 17h30"),
        QStringLiteral("sqrt(144) + round(2,567)"),
        QStringLiteral("max(3, 7, 2) * 2"),
        QStringLiteral("50 USD en EUR"),
        QStringLiteral("#ff8000 en rgb"),
        QStringLiteral("Acheter du pain et du lait pour demain matin"),
        QStringLiteral("Appeler le plombier avant jeudi."),
        QStringLiteral("Penser à la réunion avec l'équipe design"),
        QStringLiteral("Idées : repeindre la cuisine en vert"),
        QStringLiteral("Le train part à 8 h, prévoir 20 minutes de marge"),
        QStringLiteral("Réserver le restaurant pour samedi soir"),
        QStringLiteral("Relire le contrat de location"),
        QStringLiteral("- [ ] envoyer le devis"),
        QStringLiteral("> citation sans calcul"),
        QStringLiteral("Vérifier la facture d'électricité de février"),
        QStringLiteral(""),
        QStringLiteral("Livres : 12,50"),
        QStringLiteral("7,25"),
        QStringLiteral("3 * 4"),
        QStringLiteral("total"),
        QStringLiteral("moyenne"),
        QStringLiteral(""),
    };
    return lines;
}

QString mixedNote(int lineCount)
{
    QStringList out;
    while (out.size() < lineCount)
        out += blockLines();
    out.resize(lineCount);
    return out.join(QLatin1Char('\n'));
}

CalcContext benchContext()
{
    CurrencyRates rates(QStringLiteral("2025-03-11"),
                        QDateTime(QDate(2025, 3, 11), QTime(16, 0), Qt::UTC),
                        {{QStringLiteral("USD"), 1.09}, {QStringLiteral("GBP"), 0.84}});
    return CalcContext(QDateTime(QDate(2025, 3, 12), QTime(10, 0), Qt::UTC),
                       CalcCalendar(QTimeZone("Europe/Paris")), QStringLiteral("fr_FR"), rates);
}

void BM_EvaluateMixedNote(benchmark::State &state)
{
    const QString note = mixedNote(int(state.range(0)));
    const CalcContext context = benchContext();
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcEngine::evaluate(note, context.locale, context));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EvaluateMixedNote)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// The same without the cheap refusal of lines that cannot compute.
void BM_EvaluateMixedNoteWithoutPrecheck(benchmark::State &state)
{
    const QString note = mixedNote(int(state.range(0)));
    const CalcContext context = benchContext();
    CalcEngine::Detail::Options options;
    options.precheck = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcEngine::Detail::evaluate(note, context, true, options));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EvaluateMixedNoteWithoutPrecheck)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SummarizeSumNote(benchmark::State &state)
{
    const QString note = QStringLiteral("somme\n") + mixedNote(int(state.range(0)) - 1);
    const CalcContext context = benchContext();
    for (auto _ : state)
        benchmark::DoNotOptimize(KeywordCalculator::summarize(note, true, context));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SummarizeSumNote)->Arg(1000)->Unit(benchmark::kMillisecond);

// The pass an editor makes after each keystroke at the end of a note, the
// evaluation kept from the pass before: a letter typed, then erased, in
// turn. In the panel's sum note of mixed lines (BenchNotes), and in the
// mixed note above, where one line in twenty reads the clock (today, a date
// without year) and is evaluated at every pass.
void BM_NoteEvaluationKeystroke(benchmark::State &state, bool clock)
{
    const int lines = int(state.range(0));
    QString text =
        clock ? QStringLiteral("somme\n") + mixedNote(lines - 1) : BenchNotes::mixedSumNote(lines);
    const CalcContext context = benchContext();
    NoteEvaluation evaluation;
    evaluation.update(text, context, true);
    int i = 0;
    for (auto _ : state) {
        if (i++ % 2)
            text.chop(1);
        else
            text += u'e';
        evaluation.update(text, context, true);
        benchmark::DoNotOptimize(evaluation.evaluatedLines());
    }
    state.counters["evaluated_lines"] = double(evaluation.evaluatedLines());
}
BENCHMARK_CAPTURE(BM_NoteEvaluationKeystroke, panel_note, false)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NoteEvaluationKeystroke, with_clock_lines, true)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMicrosecond);

// Assignments padded with long runs of spaces stay linear.
void BM_EvaluateSpacedAssignment(benchmark::State &state)
{
    const QString note = QStringLiteral("x") + QString(int(state.range(0)), u' ') +
                         QStringLiteral("=") + QString(int(state.range(0)), u' ') +
                         QStringLiteral("1 +") + QString(int(state.range(0)), u' ') +
                         QStringLiteral("2") + QString(int(state.range(0)), u' ');
    const CalcContext context = benchContext();
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcEngine::evaluate(note, context.locale, context));
}
BENCHMARK(BM_EvaluateSpacedAssignment)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
