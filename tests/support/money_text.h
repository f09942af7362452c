#pragma once

#include "core/calculations/money.h"

#include <QByteArray>
#include <cstring>

// How QCOMPARE shows amounts and decimals that differ (found by argument-
// dependent lookup): their texts.
inline char *toString(const Money &amount)
{
    return qstrdup(amount.toText(2).toLatin1().constData());
}

inline char *toString(const Decimal &value)
{
    return qstrdup(value.toShortText().toLatin1().constData());
}
