/*
 * Finds suppliers by a piece of their name, ID or GSTIN, ignoring case. Each search first
 * refreshes the kept keys, one per list position, then lowers the query once and tests it against
 * them. Pairs that are all ASCII are searched as bytes; the rest go through Qt's slower comparison
 * unless the query rules out a match. The keys persist between searches, so an unchanged list
 * costs no new lowering.
 */
#include "purchase/models/supplier_search_index.h"

#include <string_view>

namespace {

// Whether the text is all ASCII; if so, lower holds it lowered.
bool asciiLowered(const QString &text, std::string &lower)
{
    lower.resize(static_cast<size_t>(text.size()));
    char *out = lower.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            // Drops the part already lowered, so no half-filled text is left behind.
            lower.clear();
            return false;
        }
        *out++ = static_cast<char>(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
    }
    return true;
}

// Whether every character of the query equals some ASCII character ignoring
// case (such as the Kelvin sign, which matches "k"); a surrogate matches none.
bool everyCharacterMatchesAscii(const QString &query)
{
    for (const QChar c : query) {
        if (c.unicode() < 0x80)
            continue;
        if (c.isSurrogate())
            return false;
        bool matched = false;
        // Tries the 128 ASCII characters one by one; this runs only for the query's non-ASCII
        // characters, once per search.
        for (char16_t a = 0; a < 0x80 && !matched; ++a)
            matched = QString(c).compare(QString(QChar(a)), Qt::CaseInsensitive) == 0;
        if (!matched)
            return false;
    }
    return true;
}

} // namespace

void SupplierSearchIndex::Text::take(const QString &text)
{
    source = text;
    ascii = asciiLowered(text, lower);
}

// Compares the address and length, not the characters, so the check costs the same for any length.
// An equal text stored elsewhere is merely taken again.
bool SupplierSearchIndex::Text::holds(const QString &text) const
{
    // The same shared text: the kept copy stops it from being changed in place.
    return text.constData() == source.constData() && text.size() == source.size();
}

bool SupplierSearchIndex::Text::contains(const Query &query) const
{
    if (ascii) {
        if (query.ascii)
            return std::string_view(lower).find(query.lower) != std::string_view::npos;
        // An ASCII text cannot hold this query, so the slow comparison is skipped.
        if (!query.canMatchAscii)
            return false;
    }
    return source.contains(query.text, Qt::CaseInsensitive);
}

void SupplierSearchIndex::refresh(const QList<SupplierSearchModel> &suppliers)
{
    // Keys belong to positions, not suppliers. After a reordering or removal the texts at a
    // position no longer match its key, and it is taken anew.
    m_keys.resize(static_cast<size_t>(suppliers.size()));
    for (qsizetype i = 0; i < suppliers.size(); ++i) {
        const SupplierSearchModel &supplier = suppliers.at(i);
        Key &key = m_keys[static_cast<size_t>(i)];
        if (!key.name.holds(supplier.entityName))
            key.name.take(supplier.entityName);
        if (!key.id.holds(supplier.supplierID))
            key.id.take(supplier.supplierID);
        if (!key.gstin.holds(supplier.gstin))
            key.gstin.take(supplier.gstin);
    }
}

QList<SupplierSearchModel> SupplierSearchIndex::matching(const QList<SupplierSearchModel> &suppliers,
                                                         const QString &query)
{
    if (query.isEmpty())
        return {};
    refresh(suppliers);
    // Query keeps a reference to the caller's text, so it must not outlive this call.
    Query q{query, {}, false, false};
    q.ascii = asciiLowered(query, q.lower);
    q.canMatchAscii = q.ascii || everyCharacterMatchesAscii(query);
    // Positions are gathered first, so the result can be reserved once at its final size.
    std::vector<qsizetype> hits;
    for (qsizetype i = 0; i < suppliers.size(); ++i) {
        const Key &key = m_keys[static_cast<size_t>(i)];
        if (key.name.contains(q) || key.id.contains(q) || key.gstin.contains(q))
            hits.push_back(i);
    }
    // One more for the caller's own last entry.
    QList<SupplierSearchModel> found;
    found.reserve(static_cast<qsizetype>(hits.size()) + 1);
    for (const qsizetype i : hits)
        found.append(suppliers.at(i));
    return found;
}
