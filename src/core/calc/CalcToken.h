#pragma once

#include "core/calc/CalcRgba.h"

#include <QString>

#include <optional>

// One token of a calculator line.
struct CalcToken {
    enum class Kind : unsigned char { number, radixNumber, color, ident, symbol, clock, date };

    Kind kind = Kind::number;
    double value = 0; // number, radixNumber; clock: seconds since midnight
    CalcRgba rgba;    // color
    // ident: the word as typed (a typographic apostrophe made "'"), or one
    // currency symbol; symbol: "+", "-", "*", "/", "^", "(", ")", "%", ";",
    // "," or "->".
    QString text;
    QString normalized; // ident: NFC form of text
    QString lowered;    // ident: NFC form, lower-cased
    int day = 0;        // date
    int month = 0;      // date
    std::optional<int> year;

    static CalcToken number(double value);
    static CalcToken radixNumber(double value);
    static CalcToken color(const CalcRgba &rgba);
    static CalcToken ident(QString word);
    static CalcToken symbol(QString text);
    static CalcToken clock(double seconds);
    static CalcToken date(int day, int month, std::optional<int> year);

    bool isIdent() const { return kind == Kind::ident; }
    // A one-character symbol ("-" is not "->").
    bool isSymbol(char16_t c) const
    {
        return kind == Kind::symbol && text.size() == 1 && text.front() == c;
    }
    bool isArrow() const { return kind == Kind::symbol && text.size() == 2; }

    // Kind and payload (an ident by its text as typed).
    friend bool operator==(const CalcToken &a, const CalcToken &b);

    // Debugging text, e.g. "number 12", "ident km", "date 12/3/-".
    QString debugText() const;
};

// Its members move by bytes (QString is relocatable), so a growing token list
// reallocates instead of moving each token: a 100,000-character line holds
// tens of thousands of tokens.
Q_DECLARE_TYPEINFO(CalcToken, Q_RELOCATABLE_TYPE);
