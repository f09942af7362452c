#pragma once

#include <QDebug>
#include <QString>
#include <concepts>

// What a row of the drafts dropdown shows: a name, an item count, an amount
// and a secondary text. A record kind that the dropdown lists declares
// `DraftRowInfo draftRowInfo(const Record &)` beside itself; the dropdown
// finds it by argument-dependent lookup where it is instantiated.
struct DraftRowInfo {
    QString name;
    int itemCount = 0;
    double amount = 0.0;
    QString secondaryText;
};

inline DraftRowInfo draftRowInfo(const QString &draft)
{
    return {draft, 0, 0.0, {}};
}

// Any other record shows its text form.
template <class T>
    requires(!std::convertible_to<T, QString>)
DraftRowInfo draftRowInfo(const T &draft)
{
    QString text;
    QDebug(&text).noquote().nospace() << draft;
    return DraftRowInfo{text, 0, 0.0, {}};
}
