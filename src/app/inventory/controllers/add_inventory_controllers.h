#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace InventoryAdd {
class AddInventoryModel;
struct InventoryRowData;
} // namespace InventoryAdd

// The rules of one add-inventory row and of the page's totals, and the date
// reading the expiry checks use here and at the sales counter. Holds no state but
// the status table.
class AddInventoryControllers {
public:
    using Row = InventoryAdd::InventoryRowData;
    using Page = InventoryAdd::AddInventoryModel;

    AddInventoryControllers();

    // Status text to code, the reverse of InventoryStatus::statusCodeToText.
    const QHash<QString, int> &statusTextToCode() const { return m_statusTextToCode; }
    // The code of a status text; 1 (Sellable) for a text outside the table.
    int statusCodeOf(const QString &text) const { return m_statusTextToCode.value(text, 1); }

    // Margin, effective price and the four selling prices of the row.
    static void calculatePrices(Row &row);
    static void calculateMargin(Row &row);
    static void calculateEffp(Row &row);
    // The sums of the rows' pack and loose quantities (unreadable as 0).
    static void calculateTotalInventory(Page &page);
    // Loose units typed up to a pack or more are folded into whole packs; true when
    // the row changed.
    static bool handleLooseQuantityChange(Page &page, const QString &text, Row &row);
    // Units in one pack by the app's pack rule ("1x10" is 10, "10 Tablets" 10); 0 when
    // the pack holds no whole count of units.
    static qint64 parsePack(const QString &pack);
    // Status and its choices from the expiry: an expiry before now allows only
    // "Expired"; a later one every other status, "Sellable" chosen. Unreadable: no change.
    static void onChangeExpiry(const QString &text, Row &row);
    // Nothing for a blank or unreadable text; otherwise the date (local midnight), the
    // first of the month for a text without a day ("03/27").
    static std::optional<QDate> parseDateStringToDateTime(const QString &text);
    // Whether a date read above lies before the present moment (its midnight passed).
    static bool isBeforeNow(const QDate &date);
    static QString getStatusText(int code);
    // The Aux header: every row but the trailing empty one.
    static void onSelectParentAuxBox(Page &page, bool value);

    // The row rules before a submission (after the grid's field checks, which
    // AddInventoryProvider::validateInventory runs), stopping at the first failure,
    // whose message goes to addError. Empty discounts become "0".
    static bool validationBeforeInventoryFunction(Page &page, const std::function<void(const QString &)> &addError);

private:
    QHash<QString, int> m_statusTextToCode;
};
