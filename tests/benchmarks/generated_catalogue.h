#pragma once

// Names of the benchmarks' generated catalogue: SKU i gets a made-up brand
// name, a strength and one of ten salts, so a search text matches a few
// hundred of 50,000 SKUs and a salt about a tenth of them.
#include <QString>
#include <QStringList>

namespace GeneratedCatalogue {

inline const QStringList &stems()
{
    static const QStringList list{"Dolo", "Azi", "Cefi", "Panto", "Rabe", "Metfo", "Glime", "Atorv", "Rosu", "Amlo",
                                  "Telmi", "Losa", "Meto", "Clopi", "Levo", "Monte", "Ondi", "Cetri", "Ibu", "Diclo",
                                  "Aceclo", "Amoxi", "Cipro", "Oflo", "Nitro", "Fluco", "Terbi", "Predni", "Deflo",
                                  "Vilda", "Sita", "Teneli", "Dapa", "Empa", "Olme", "Nebi", "Biso", "Carve", "Tamsu",
                                  "Silo"};
    return list;
}

inline const QStringList &endings()
{
    static const QStringList list{"max", "cin", "fix", "zole", "pan", "cure", "vin", "tas", "dip", "sart",
                                  "lol", "grel", "zine", "kast", "set", "fen", "nac", "ram", "lox", "zol",
                                  "sone", "cort", "glip", "flo", "pril"};
    return list;
}

inline QString skuID(int i)
{
    return QStringLiteral("GEN-%1").arg(i, 6, 10, QLatin1Char('0'));
}

inline QString name(int i)
{
    const QStringList &s = stems();
    const QStringList &e = endings();
    return s.at(i % s.size()) + e.at((i / s.size()) % e.size()) + QLatin1Char(' ')
           + QString::number(5 * (1 + i / (s.size() * e.size()))) + QStringLiteral(" 10 Tablets");
}

inline QString salt(int i)
{
    static const QStringList salts{"Paracetamol", "Azithromycin", "Cefixime",     "Pantoprazole", "Rabeprazole",
                                   "Metformin",   "Glimepiride",  "Atorvastatin", "Rosuvastatin", "Amlodipine"};
    return salts.at(i % salts.size());
}

} // namespace GeneratedCatalogue
