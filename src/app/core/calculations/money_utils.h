#pragma once

#include <QString>

// Amounts in words as printed on bills.
class MoneyUtils {
public:
    // The amount rounded to paise, in English words: rupees in upper case,
    // paise in lower case ("TWO THOUSAND RUPEES  ONLY",
    // "ZERO RUPEES  & fifty paise  only"). A negative amount is said with
    // "MINUS " in front; an amount that is not a finite number of rupees that
    // fits a whole number gives the empty text.
    static QString convertAmountToWords(double amount);
    // Words of a whole number in lower case ("forty-two", "one hundred five").
    static QString numberToWords(quint64 number);
};
