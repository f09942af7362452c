#pragma once

#include "purchase/models/supplier_search_model.h"

#include <QList>
#include <QString>
#include <string>
#include <vector>

// The supplier search over a store's suppliers, with each supplier's search
// texts lowered once and kept for as long as that supplier's texts stay the
// same. Comparing ignoring case goes character by character through Unicode's
// case folding; for a query and a text both in ASCII that is comparing them
// lowered byte by byte, and a text in ASCII cannot hold a query with a
// character that matches no ASCII character. Every other pair is compared as
// text ignoring case, so the result is the same as comparing all of them so.
class SupplierSearchIndex {
public:
    // Suppliers whose name, ID or GSTIN holds the query in any case, in list
    // order; nothing for an empty query.
    QList<SupplierSearchModel> matching(const QList<SupplierSearchModel> &suppliers, const QString &query);

private:
    // The query, as each kind of text is compared with it.
    struct Query {
        const QString &text;
        std::string lower;      // lowered, when the query is all ASCII
        bool ascii = false;
        bool canMatchAscii = false; // every character of it matches some ASCII character
    };
    struct Text {
        QString source;    // shares the supplier's text, so a change of it is seen
        std::string lower; // the text lowered, when it is all ASCII
        bool ascii = false;

        void take(const QString &text);
        bool holds(const QString &text) const;
        bool contains(const Query &query) const;
    };
    struct Key {
        Text name;
        Text id;
        Text gstin;
    };
    void refresh(const QList<SupplierSearchModel> &suppliers);

    std::vector<Key> m_keys;
};
