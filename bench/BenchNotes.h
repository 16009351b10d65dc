#pragma once

#include <QString>

// Note texts shared by the benchmarks.
namespace BenchNotes {

// Ten lines of a note as people write them: a heading, tasks, emphasis,
// code, a link, a quote, calculations and prose.
inline const QString &tenMixedLines()
{
    static const QString lines = QString::fromUtf16(
        u"## Courses 12\n"
        u"- [ ] pain 2,50\n"
        u"- [x] lait **bio** 1,20\n"
        u"Loyer 850 + charges 120\n"
        u"*note* : voir `facture` et [lien](https://exemple.fr)\n"
        u"> citation 3 \u00d7 4\n"
        u"2 + 3\n"
        u"x = 3\n"
        u"x * 2\n"
        u"Une ligne de prose sans rien de sp\u00e9cial, \u00e9crite d'une traite.\n");
    return lines;
}

// A sum note: "sum" then `lines` / 10 times the ten lines.
inline QString mixedSumNote(int lines)
{
    QString text = QStringLiteral("sum\n");
    for (int i = 0; i < lines / 10; ++i)
        text += tenMixedLines();
    return text;
}

} // namespace BenchNotes
