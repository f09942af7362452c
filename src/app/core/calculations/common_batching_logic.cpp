#include "core/calculations/common_batching_logic.h"

#include "core/calculations/calculation_clock.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <vector>

QJsonObject BatchSelectionResult::toJson() const
{
    return QJsonObject{
        {QStringLiteral("inventoryId"), inventoryId},
        {QStringLiteral("batchNo"), batchNo},
        {QStringLiteral("quantity"), static_cast<double>(quantity)},
        {QStringLiteral("quantityLoose"), static_cast<double>(quantityLoose)},
    };
}

void addToSelection(BatchSelection &selection, const QString &inventoryId, const QString &batchNo, qint64 loose,
                    qint64 packed)
{
    BatchSelectionResult *result = selection.find(inventoryId);
    if (!result) {
        selection.insert(inventoryId, BatchSelectionResult{inventoryId, batchNo, 0, 0});
        result = selection.find(inventoryId);
    }
    result->quantity += packed;
    result->quantityLoose += loose;
}

namespace {

// Working copy of a usable batch; `slot` is its result, shared by batches of
// the same inventory ID.
struct Candidate {
    const Batch *batch;
    qint64 expiryKey;
    qint64 bulk;
    qint64 loose;
    qsizetype slot;
};

// Results in the order each inventory ID first gave something.
class Selection {
public:
    explicit Selection(qsizetype count) : m_results(static_cast<size_t>(count)), m_entered(static_cast<size_t>(count), false) {}

    void give(const Candidate &c, qint64 loose, qint64 packed)
    {
        const auto slot = static_cast<size_t>(c.slot);
        if (!m_entered[slot]) {
            m_entered[slot] = true;
            m_order.push_back(slot);
            m_results[slot] = BatchSelectionResult{c.batch->inventoryID, c.batch->batchNo, 0, 0};
        }
        m_results[slot].quantity += packed;
        m_results[slot].quantityLoose += loose;
    }

    QList<BatchSelectionResult> results() const
    {
        QList<BatchSelectionResult> out;
        out.reserve(static_cast<qsizetype>(m_order.size()));
        for (size_t slot : m_order)
            out.append(m_results[slot]);
        return out;
    }

private:
    std::vector<BatchSelectionResult> m_results;
    std::vector<bool> m_entered;
    std::vector<size_t> m_order;
};

} // namespace

QList<BatchSelectionResult> selectSmartBatches(const QList<Batch> &batches, qint64 packSize, qint64 looseWanted,
                                               qint64 packsWanted)
{
    const qint64 p = std::max<qint64>(packSize, 1);
    if (packsWanted <= 0 && looseWanted <= 0)
        return {};
    const QDateTime now = CalculationClock::now();

    // Expiries compared as numbers. Local times (the usual case) are compared
    // by their wall-clock reading, which avoids asking the system for the
    // zone's offset of every batch; anything else by its instant.
    const bool allLocal = now.timeSpec() == Qt::LocalTime
        && std::all_of(batches.cbegin(), batches.cend(),
                       [](const Batch &b) { return b.expiryDateTime.timeSpec() == Qt::LocalTime; });
    auto keyOf = [allLocal](const QDateTime &t) -> qint64 {
        if (!t.isValid())
            return std::numeric_limits<qint64>::min();
        if (allLocal)
            return t.date().toJulianDay() * 86400000LL + t.time().msecsSinceStartOfDay();
        return t.toMSecsSinceEpoch();
    };
    const qint64 nowKey = keyOf(now);

    // Working copies of the usable batches, earliest expiry first; equal
    // expiries keep their input order. Every pass below walks this order and
    // changes only the copies.
    std::vector<Candidate> candidates;
    candidates.reserve(static_cast<size_t>(batches.size()));
    QHash<QString, qsizetype> slotOf;
    slotOf.reserve(batches.size());
    for (const Batch &b : batches) {
        if (b.quantityBulk < 1 && b.quantityLoose < 1)
            continue;
        const qint64 key = keyOf(b.expiryDateTime);
        if (key <= nowKey)
            continue;
        const auto it = slotOf.constFind(b.inventoryID);
        const qsizetype slot = it != slotOf.cend() ? it.value() : slotOf.insert(b.inventoryID, slotOf.size()).value();
        candidates.push_back(Candidate{&b, key, b.quantityBulk, b.quantityLoose, slot});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.expiryKey < b.expiryKey; });

    Selection selection(slotOf.size());

    if (packsWanted > 0) {
        qint64 wanted = packsWanted;
        for (Candidate &c : candidates) {
            if (wanted < 1)
                break;
            if (c.bulk <= 0)
                continue;
            const qint64 take = std::min(wanted, c.bulk);
            c.bulk -= take;
            wanted -= take;
            selection.give(c, 0, take);
        }

        // Packs still missing may be made up of loose units, whole packs only.
        if (wanted > 0) {
            qint64 looseStock = 0;
            for (const Candidate &c : candidates) {
                if (c.loose > 0)
                    looseStock += c.loose;
            }
            const qint64 packsFromLoose = std::max<qint64>(0, std::min(looseStock / p, wanted));
            qint64 units = packsFromLoose * p;
            for (Candidate &c : candidates) {
                if (units < 1)
                    break;
                if (c.loose <= 0)
                    continue;
                const qint64 take = std::min(units, c.loose);
                c.loose -= take;
                units -= take;
                selection.give(c, take, 0);
            }
        }
    }

    if (looseWanted > 0) {
        qint64 wanted = looseWanted;
        for (Candidate &c : candidates) {
            if (wanted < 1)
                break;
            if (c.loose <= 0)
                continue;
            const qint64 take = std::min(wanted, c.loose);
            c.loose -= take;
            wanted -= take;
            selection.give(c, take, 0);
        }

        // Break packs for the rest; the unused units of a broken pack are not
        // put back into loose stock.
        for (Candidate &c : candidates) {
            if (wanted < 1)
                break;
            if (c.bulk <= 0)
                continue;
            const qint64 packsToBreak = std::min((wanted + p - 1) / p, c.bulk);
            const qint64 units = std::min(packsToBreak * p, wanted);
            if (units > 0) {
                c.bulk -= packsToBreak;
                wanted -= units;
                selection.give(c, units, 0);
            }
        }
    }

    return selection.results();
}
