/*
 * Turns a store ID into the text looks of a bill, and a cell position into the box sizes of its
 * top section. Each styling method names one key and hands it to _styler, which reads the store's
 * own table or the "Default" one; the methods with a bold flag then pass the result through
 * withBold. The size methods go through dimension, which searches one fixed table of fractions
 * that does not depend on the store and falls back to the caller's default where the table has a
 * gap.
 */
#include "printing/styling/print_styling.h"

#include "printing/styling/print_store_level_customizations.h"

#include <QtGlobal>

PrintTextStyle PrintStyling::_styler(const QString &storeID, const QString &key)
{
    using C = PrintStoreLevelCustomizations;
    // Key by key: a store entry overriding some keys still gets "Default" for the rest.
    const QString &entry = C::exists(storeID, key) ? storeID : C::defaultKey;
    // The value is a local copy, so the pointer taken from it below stays valid until the return.
    // A key missing from the chosen entry gives a default StyleValue, which holds a QColor (the
    // variant's first alternative) and so does not count as a text style.
    const StyleValue value = C::StyleMap().value(entry).value(key);
    const auto *style = std::get_if<PrintTextStyle>(&value);
    // Stops only builds with asserts enabled. Elsewhere a missing key, or one holding a colour or
    // bare weight, yields the default look: black, upright, size and weight inherited.
    Q_ASSERT_X(style, "PrintStyling::_styler", qPrintable(QStringLiteral("%1 is not a text style").arg(key)));
    return style ? *style : PrintTextStyle{};
}

PrintTextStyle PrintStyling::withBold(PrintTextStyle style, bool bold)
{
    // Overwrites the table's weight in both directions: an entry with 700 comes out as 400 when
    // bold is false, so for these styles the caller decides the weight, not the store table.
    style.weight = bold ? 700 : 400;
    return style;
}

PrintTextStyle PrintStyling::storeNameStyling(const QString &storeID)
{
    return _styler(storeID, QStringLiteral("storeNameStyling"));
}

PrintTextStyle PrintStyling::storeAddressStyling(const QString &storeID)
{
    return _styler(storeID, QStringLiteral("storeAddressStyling"));
}

PrintTextStyle PrintStyling::billTopSectionHeaderStyling(const QString &storeID)
{
    return _styler(storeID, QStringLiteral("billTopSectionHeaderStyling"));
}

PrintTextStyle PrintStyling::billTopSectionContentStyling(const QString &storeID, bool bold)
{
    return withBold(_styler(storeID, QStringLiteral("billTopSectionContentStyling")), bold);
}

PrintTextStyle PrintStyling::billTypeTextStyling(const QString &storeID)
{
    return _styler(storeID, QStringLiteral("billTypeTextStyling"));
}

PrintTextStyle PrintStyling::billGridSectionRowHeaderStyling(const QString &storeID)
{
    return _styler(storeID, QStringLiteral("billGridSectionRowHeaderStyling"));
}

PrintTextStyle PrintStyling::billGridSectionRowStyling(const QString &storeID, bool bold)
{
    return withBold(_styler(storeID, QStringLiteral("billGridSectionRowStyling")), bold);
}

PrintTextStyle PrintStyling::premiumSavingsMessageStyling(const QString &storeID)
{
    return _styler(storeID, QStringLiteral("premiumSavingsMessageStyling"));
}

PrintTextStyle PrintStyling::gstDetailsStyling(const QString &storeID)
{
    return _styler(storeID, QStringLiteral("gstDetailsStyling"));
}

PrintTextStyle PrintStyling::termAndConditionStyling(const QString &storeID)
{
    return _styler(storeID, QStringLiteral("termAndConditionStyling"));
}

PrintTextStyle PrintStyling::paymentSectionHeaderStyling(const QString &storeID, bool bold)
{
    return withBold(_styler(storeID, QStringLiteral("paymentSectionHeaderStyling")), bold);
}

PrintTextStyle PrintStyling::paymentSectionContentStyling(const QString &storeID, bool bold)
{
    return withBold(_styler(storeID, QStringLiteral("paymentSectionContentStyling")), bold);
}

PrintTextStyle PrintStyling::bottomSignatureHeaderStyling(const QString &storeID)
{
    return _styler(storeID, QStringLiteral("bottomSignatureHeaderStyling"));
}

const PrintStyling::DimensionTable &PrintStyling::dimensions()
{
    using Cell = QMap<QString, double>;
    // All four arguments are doubles, so a swapped pair still compiles; keep the order title
    // width, title height, body width, body height.
    const auto labelled = [](double titleWidth, double titleHeight, double bodyWidth, double bodyHeight) {
        return Cell{{QStringLiteral("titleWidth"), titleWidth},
                    {QStringLiteral("titleHeight"), titleHeight},
                    {QStringLiteral("bodyWidth"), bodyWidth},
                    {QStringLiteral("bodyHeight"), bodyHeight}};
    };
    // Built on the first call and returned by reference afterwards. Row and column numbers are
    // keys, not positions: row 1 starts at column 0, row 2 at column 1.
    static const DimensionTable table{
        // Store row: the logo has no label box.
        {1,
         {{0, Cell{{QStringLiteral("bodyWidth"), 0.08}, {QStringLiteral("bodyHeight"), 0.08}}},
          {1, labelled(0.08, 0.03, 0.21, 0.03)},
          {2, labelled(0.05, 0.03, 0.12, 0.03)},
          {3, labelled(0.05, 0.03, 0.17, 0.03)}}},
        // Party row.
        {2,
         {{1, labelled(0.1, 0.03, 0.2, 0.03)},
          {2, labelled(0.1, 0.03, 0.2, 0.03)},
          {3, labelled(0.1, 0.03, 0.2, 0.03)}}},
    };
    return table;
}

// The fallback covers a gap at each level: row, column or size key. For cell (1, 0) the row and
// column are found but "titleWidth" is not, so titleWidth gives 0.065; for (1, 1) bodyWidth finds
// 0.21.
double PrintStyling::dimension(int row, int column, const QString &key, double fallback)
{
    const auto &table = dimensions();
    const auto r = table.constFind(row);
    if (r == table.constEnd())
        return fallback;
    const auto c = r->constFind(column);
    if (c == r->constEnd())
        return fallback;
    return c->value(key, fallback);
}

double PrintStyling::titleWidth(int row, int column)
{
    return dimension(row, column, QStringLiteral("titleWidth"), 0.065);
}

double PrintStyling::titleHeight(int row, int column)
{
    return dimension(row, column, QStringLiteral("titleHeight"), 0.03);
}

double PrintStyling::bodyWidth(int row, int column)
{
    return dimension(row, column, QStringLiteral("bodyWidth"), 0.08);
}

double PrintStyling::bodyHeight(int row, int column)
{
    return dimension(row, column, QStringLiteral("bodyHeight"), 0.025);
}
