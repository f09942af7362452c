#pragma once

#include "core/models/dummy_batch_inventory.h"

#include <QList>
#include <QString>
#include <optional>

// Arithmetic and rules of the negative-inventory adjustment, over the rows'
// own entries (their bulk and loose texts); no widgets.
class NegativeInventoryAdjustment {
public:
    // Packs and loose units.
    struct Quantities {
        qint64 bulk = 0;
        qint64 loose = 0;
        bool operator==(const Quantities &) const = default;
    };

    // The integer an entry's text holds; 0 for an empty text or one that is no integer.
    static qint64 entryValue(const QString &text);

    // What the dialog proposes for a row: as many packs as are both bought and
    // negative; the negative loose units only when a bought pack is left to open.
    static Quantities proposal(const DummyBatchInventory &row);
    // Writes each row's proposal into its entries, replacing them, with its log lines.
    static void proposeEntries(QList<DummyBatchInventory> &rows);

    // Negative stock left open after the entries, never below 0.
    static Quantities negativeBalance(const DummyBatchInventory &row);
    // Incoming stock left after the entries; settling loose units opens one more
    // pack. Neither part goes below 0, even when more loose units are settled
    // than a pack holds.
    static Quantities incomingBalance(const DummyBatchInventory &row);

    // The message of a broken entry; nothing when it is fine (an empty entry always is).
    static std::optional<QString> bulkError(const DummyBatchInventory &row);
    static std::optional<QString> looseError(const DummyBatchInventory &row);
    static bool isValid(const DummyBatchInventory &row);

    // "a | b", as the balance columns show it.
    static QString pairText(const Quantities &q);
};
