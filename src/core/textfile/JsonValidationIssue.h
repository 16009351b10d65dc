#pragma once

#include <QString>

// The first error of a JSON text.
struct JsonValidationIssue {
    qsizetype offset = 0; // UTF-16 offset from 0, never beyond the text's length
    qsizetype line = 1;   // 1 + the line feeds before offset
    qsizetype column = 1; // UTF-16 units from just after the last line feed, from 1
    QString message;      // French

    // The status-bar text: "Ligne L, colonne C : message".
    QString display() const
    {
        return QStringLiteral("Ligne %1, colonne %2 : %3").arg(line).arg(column).arg(message);
    }

    friend bool operator==(const JsonValidationIssue &, const JsonValidationIssue &) = default;
};
