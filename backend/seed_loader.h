#pragma once

#include "database.h"

#include <QDate>
#include <QString>
#include <optional>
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
    // seedDay is the day the data counts as today: every date of the records moves by the days
    // between the seed's base date and it (seed_dates.json names both the base date and the
    // keys that hold dates). Without it the dates stay as the files write them.
    // Returns the number of records written. Throws SeedError or DbError.
    static int load(Database &db, const QString &seedDir, std::optional<QDate> seedDay = std::nullopt);
    // load() when isEmpty(); returns the number of records written (0 when skipped).
    static int loadIfEmpty(Database &db, const QString &seedDir, std::optional<QDate> seedDay = std::nullopt);
};
