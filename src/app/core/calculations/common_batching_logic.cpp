/*
 * Allocates requested packs and loose units over batches, earliest expiry first. PreparedBatches
 * turns expiries into plain integers once and keeps index vectors over an unchanged batch list;
 * selectPreparedBatches then copies the usable stock into candidates and draws those copies down
 * in a fixed order: sealed packs, loose units standing in for packs, loose units, and last broken
 * packs. What is taken goes through Selection, which merges batches sharing an inventory ID into
 * one result. Positions in the index vectors, the flags and the candidates all refer to the
 * original list order, so they can be used interchangeably.
 */
#include "core/calculations/common_batching_logic.h"

#include "core/calculations/calculation_clock.h"

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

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
        // insert() returns nothing, so the stored entry is looked up again to get a pointer that
        // can be added to.
        result = selection.find(inventoryId);
    }
    result->quantity += packed;
    result->quantityLoose += loose;
}

namespace {

// Local times (the usual case) are compared by their wall-clock reading, made
// of the day number and the time of day; that avoids asking the system for
// the zone's offset of every batch. Anything else by its instant.
qint64 wallClockKey(const QDateTime &t)
{
    // The lowest key makes an undated batch sort first and fail the expiry check against any valid
    // present moment, so it is treated as expired.
    if (!t.isValid())
        return std::numeric_limits<qint64>::min();
    return t.date().toJulianDay() * 86400000LL + t.time().msecsSinceStartOfDay();
}

qint64 instantKey(const QDateTime &t)
{
    if (!t.isValid())
        return std::numeric_limits<qint64>::min();
    return t.toMSecsSinceEpoch();
}

// The order of the lookup by inventory ID. Any strict order serves; length
// first, then the code units, is the cheapest to compute.
int idOrder(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return std::memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size()) * sizeof(QChar));
}

// Working copy of the stock of a usable batch.
struct Candidate {
    qsizetype position;
    qint64 bulk;
    qint64 loose;
};

// Results in the order each inventory ID first gave something; batches of
// one inventory ID share their result.
class Selection {
public:
    // Both arguments are kept as references and must outlive this object. An entry of -1 means
    // that the inventory ID has no result yet.
    Selection(const QList<Batch> &batches, const std::vector<qsizetype> &first)
        : m_batches(batches), m_first(first), m_entry(first.size(), -1)
    {
    }

    void give(const Candidate &c, qint64 loose, qint64 packed)
    {
        // Entries are kept under the first position of the inventory ID. If positions 0 and 2
        // share an ID, a gift from 2 and a later one from 0 land in the same result, which carries
        // the batch number of position 2 because that batch gave first, while the recorded
        // position is 0.
        const qsizetype first = m_first[static_cast<size_t>(c.position)];
        qsizetype &entry = m_entry[static_cast<size_t>(first)];
        if (entry < 0) {
            const Batch &b = m_batches[c.position];
            entry = m_out.results.size();
            m_out.results.append(BatchSelectionResult{b.inventoryID, b.batchNo, 0, 0});
            m_out.positions.append(first);
        }
        BatchSelectionResult &result = m_out.results[entry];
        result.quantity += packed;
        result.quantityLoose += loose;
    }

    // Moves the results out, so nothing may be given after this call.
    PreparedSelection take() { return std::move(m_out); }

private:
    const QList<Batch> &m_batches;
    const std::vector<qsizetype> &m_first;
    std::vector<qsizetype> m_entry;
    PreparedSelection m_out;
};

} // namespace

void PreparedSelection::append(PreparedSelection &&other)
{
    // With no results here the other selection is taken over whole. Otherwise both lists are
    // extended in step, keeping positions[i] matched to results[i]; equal inventory IDs from the
    // two sides are not merged.
    if (results.isEmpty()) {
        *this = std::move(other);
        return;
    }
    results.reserve(results.size() + other.results.size());
    for (BatchSelectionResult &r : other.results)
        results.append(std::move(r));
    positions += other.positions;
}

PreparedBatches::PreparedBatches(QList<Batch> batches) : PreparedBatches(std::move(batches), Keys::WallClock) {}

PreparedBatches::PreparedBatches(QList<Batch> list, Keys keys) : m_batches(std::move(list)), m_keys(keys)
{
    // Read through a const reference: the list is shared with the caller's
    // and must not be copied.
    const QList<Batch> &batches = m_batches;
    const auto n = static_cast<size_t>(batches.size());
    // Wall-clock and instant keys count from different origins and cannot be compared with each
    // other, so a single expiry that is not local time switches the whole list to instants.
    if (m_keys == Keys::WallClock
        && !std::all_of(batches.cbegin(), batches.cend(),
                        [](const Batch &b) { return b.expiryDateTime.timeSpec() == Qt::LocalTime; }))
        m_keys = Keys::Instant;

    m_expiryKey.reserve(n);
    for (const Batch &b : batches)
        m_expiryKey.push_back(m_keys == Keys::WallClock ? wallClockKey(b.expiryDateTime) : instantKey(b.expiryDateTime));

    m_byExpiry.resize(n);
    std::iota(m_byExpiry.begin(), m_byExpiry.end(), qsizetype(0));
    std::stable_sort(m_byExpiry.begin(), m_byExpiry.end(), [this](qsizetype a, qsizetype b) {
        return m_expiryKey[static_cast<size_t>(a)] < m_expiryKey[static_cast<size_t>(b)];
    });

    // Sorted rather than hashed: hashing a text costs more than the few
    // comparisons of short IDs that a sort and a binary search need.
    m_byInventoryID.resize(n);
    std::iota(m_byInventoryID.begin(), m_byInventoryID.end(), qsizetype(0));
    // Breaking ties by position puts the lowest position at the front of each run of equal IDs,
    // which the loop below and indexOf() rely on.
    std::sort(m_byInventoryID.begin(), m_byInventoryID.end(), [&batches](qsizetype a, qsizetype b) {
        const int order = idOrder(batches[a].inventoryID, batches[b].inventoryID);
        return order != 0 ? order < 0 : a < b;
    });
    m_first.resize(n);
    // Walks one run of equal IDs at a time. IDs X, Y, X at positions 0, 1, 2 are sorted as 0, 2, 1
    // and give m_first = 0, 1, 0.
    for (size_t i = 0; i < n;) {
        const qsizetype first = m_byInventoryID[i];
        size_t j = i;
        while (j < n && batches[m_byInventoryID[j]].inventoryID == batches[first].inventoryID)
            m_first[static_cast<size_t>(m_byInventoryID[j++])] = first;
        i = j;
    }
}

std::vector<qsizetype>::const_iterator PreparedBatches::firstWithInventoryID(const QString &inventoryID) const
{
    // The search must use the same idOrder as the sort in the constructor, or it would miss IDs
    // that are present.
    const auto it = std::lower_bound(m_byInventoryID.cbegin(), m_byInventoryID.cend(), inventoryID,
                                     [this](qsizetype position, const QString &id) {
                                         return idOrder(m_batches[position].inventoryID, id) < 0;
                                     });
    // lower_bound stops at the first ID not below the wanted one, which may be a different ID.
    if (it != m_byInventoryID.cend() && m_batches[*it].inventoryID != inventoryID)
        return m_byInventoryID.cend();
    return it;
}

qsizetype PreparedBatches::indexOf(const QString &inventoryID) const
{
    const auto it = firstWithInventoryID(inventoryID);
    return it == m_byInventoryID.cend() ? -1 : *it;
}

std::vector<bool> PreparedBatches::markedByInventoryID(const QStringList &ids) const
{
    std::vector<bool> marked(static_cast<size_t>(m_batches.size()), false);
    for (const QString &id : ids) {
        // Batches with the same ID lie next to each other in this index, so the walk ends at the
        // first different ID.
        for (auto it = firstWithInventoryID(id); it != m_byInventoryID.cend() && m_batches[*it].inventoryID == id; ++it)
            marked[static_cast<size_t>(*it)] = true;
    }
    return marked;
}

PreparedSelection selectPreparedBatches(const PreparedBatches &prepared, qint64 packSize, qint64 looseWanted,
                                        qint64 packsWanted, const std::vector<bool> &leftOut)
{
    // A pack size of at least 1 also keeps the divisions below from dividing by zero.
    const qint64 p = std::max<qint64>(packSize, 1);
    if (packsWanted <= 0 && looseWanted <= 0)
        return {};
    const QDateTime now = CalculationClock::now();
    // A clock set to a moment in another time spec has no comparable wall-clock reading. The
    // batches are prepared again with instant keys, which ends the recursion after one step; the
    // list order is unchanged, so the leftOut flags still match.
    if (prepared.m_keys == PreparedBatches::Keys::WallClock && now.timeSpec() != Qt::LocalTime) {
        return selectPreparedBatches(PreparedBatches(prepared.m_batches, PreparedBatches::Keys::Instant), packSize,
                                     looseWanted, packsWanted, leftOut);
    }
    const qint64 nowKey = prepared.m_keys == PreparedBatches::Keys::WallClock ? wallClockKey(now) : instantKey(now);

    // Working copies of the usable batches, earliest expiry first. Every pass
    // below walks this order and changes only the copies.
    std::vector<Candidate> candidates;
    candidates.reserve(prepared.m_byExpiry.size());
    for (const qsizetype position : prepared.m_byExpiry) {
        const auto at = static_cast<size_t>(position);
        const Batch &b = prepared.m_batches[position];
        // One positive quantity is enough to stay in, so the other may be zero or negative; the
        // passes below test each quantity again before taking from it.
        if (b.quantityBulk < 1 && b.quantityLoose < 1)
            continue;
        // A batch expiring exactly now is already expired.
        if (prepared.m_expiryKey[at] <= nowKey)
            continue;
        // A non-empty leftOut is indexed without a bounds check and needs a flag for every
        // position.
        if (!leftOut.empty() && leftOut[at])
            continue;
        candidates.push_back(Candidate{position, b.quantityBulk, b.quantityLoose});
    }

    Selection selection(prepared.m_batches, prepared.m_first);

    // Packs are served before loose units, so the loose request below sees only the loose stock
    // that standing in for packs has left.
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
            // With 2 packs missing, a pack size of 10 and 27 loose units, min(27 / 10, 2) = 2
            // packs are made up from 20 units, leaving 7. The units of one such pack may come from
            // several batches, and they are recorded as loose, not as packs.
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
            // Rounds up to whole packs, limited by the stock. With 23 units wanted, packs of 10
            // and 2 packs here, both are broken for 20 units; the next batch then breaks one pack
            // for the last 3, and its other 7 units appear in no result.
            const qint64 packsToBreak = std::min((wanted + p - 1) / p, c.bulk);
            const qint64 units = std::min(packsToBreak * p, wanted);
            if (units > 0) {
                c.bulk -= packsToBreak;
                wanted -= units;
                selection.give(c, units, 0);
            }
        }
    }

    return selection.take();
}

QList<BatchSelectionResult> selectSmartBatches(const QList<Batch> &batches, qint64 packSize, qint64 looseWanted,
                                               qint64 packsWanted)
{
    // Returns before the sorting that preparing the batches would cost.
    if (packsWanted <= 0 && looseWanted <= 0)
        return {};
    return selectPreparedBatches(PreparedBatches(batches), packSize, looseWanted, packsWanted).results;
}
