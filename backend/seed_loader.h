#pragma once

#include "database.h"

#include <QString>
#include <stdexcept>

class SeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills an empty database with the demo data set from the JSON files of a seed folder.
class SeedLoader {
public:
    // True when the database holds no business data yet and was never seeded.
    static bool isEmpty(Database &db);
    // Loads every seed file in one transaction; nothing is kept when one of them is bad.
    // Returns the number of records written. Throws SeedError or DbError.
    static int load(Database &db, const QString &seedDir);
    // load() when isEmpty(); returns the number of records written (0 when skipped).
    static int loadIfEmpty(Database &db, const QString &seedDir);
};
