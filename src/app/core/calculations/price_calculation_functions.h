#pragma once

#include "core/calculations/pack_size.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

// Shared price arithmetic of purchase, inventory and sales rows. Texts that
// are not numbers read as 0. The sale, loose and effective prices, discounts
// and margins are worked out on the exact decimals of their arguments (Money,
// Decimal) and rounded once, ties away from zero: a discount of 50 % on 2.01
// gives 1.01. calculateAmount rounds its doubles with Rounding::r2.
class PriceCalculationFunctions {
public:
    // The twelve amounts of calculateAmount as fields, for the invoice grids
    // that work them out for every row on each keystroke; quantity is the
    // quantity text as read.
    struct PurchaseRowAmounts {
        double amountWithGst = 0.0;
        double amountWithoutGst = 0.0;
        double margin = 0.0;
        double effectivePurchasePrice = 0.0;
        double discountAmount1 = 0.0;
        double discountAmount2 = 0.0;
        double totalDiscountAmount = 0.0;
        double taxableRate = 0.0;
        double regBP = 0.0;
        double preBP = 0.0;
        double regLP = 0.0;
        double preLP = 0.0;
        double quantity = 0.0;
    };

    // Amounts of a purchase row with two discounts and GST. Keys:
    // "amountWithGst", "amountWithoutGst", "margin", "effectivePurchasePrice",
    // "discountAmount1", "discountAmount2", "totalDiscountAmount", "taxableRate",
    // "regBP", "preBP", "regLP", "preLP". Nothing after an unexpected failure.
    static std::optional<QMap<QString, double>>
    calculateAmount(const QString &purchaseRate, const QString &quantity, const QString &discount1,
                    const QString &discount2, const QString &gst, const QString &freeQuantity, const QString &mrp,
                    const QString &regularBulkDiscount, const QString &regularLooseDiscount,
                    const QString &premiumBulkDiscount, const QString &premiumLooseDiscount, const QString &pack);
    // calculateAmount without the map.
    static std::optional<PurchaseRowAmounts>
    calculateRowAmounts(const QString &purchaseRate, const QString &quantity, const QString &discount1,
                        const QString &discount2, const QString &gst, const QString &freeQuantity, const QString &mrp,
                        const QString &regularBulkDiscount, const QString &regularLooseDiscount,
                        const QString &premiumBulkDiscount, const QString &premiumLooseDiscount, const QString &pack);
    // The same with the pack's reading given (PackSize::reading(pack)), for
    // a caller that reads each pack text of many rows once.
    static std::optional<PurchaseRowAmounts>
    calculateRowAmounts(const QString &purchaseRate, const QString &quantity, const QString &discount1,
                        const QString &discount2, const QString &gst, const QString &freeQuantity, const QString &mrp,
                        const QString &regularBulkDiscount, const QString &regularLooseDiscount,
                        const QString &premiumBulkDiscount, const QString &premiumLooseDiscount, const QString &pack,
                        const PackSize::Reading &packSize);

    // r2((100 - discount) * mrp / 100).
    static double calculateSalePrice(double discount, double mrp);
    // Sale price of one loose unit: calculateSalePrice / pack size.
    static double calculateSaleLoosePrice(const QString &pack, double mrp, double discount);
    // With sellLoose, the price of one loose unit as text with two decimals;
    // otherwise the price text unchanged.
    static QString calculateLoosePrice(const QString &price, const QString &pack, bool sellLoose);
    static double calculateDiscountFromSellRate(double mrp, double sellRate);
    static double calculateMarginFromMrpAndEffectivePurchasePrice(double effectivePurchasePrice, double mrp);
    static double calculateEffectivePurchasePriceFromMrpAndMargin(double margin, double mrp);
    // Splits a quantity into [paid, free] in the ratio of a reference purchase.
    // Each argument is a number, a numeric text or absent (0).
    static QList<double> calculateFreePaidQuantityRatio(const QVariant &quantity, const QVariant &paidQuantity,
                                                        const QVariant &freeQuantity);
    // The value as text with two decimals; "0.00" for 0 and for non-numbers.
    static QString applyPrecisionOnStringDouble(const QVariant &value);
    static double safeParseToDouble(const QString &text);
    // Rounded half away from zero ("2.5" -> 3, "-2.5" -> -3); 0 for non-numbers.
    static qint64 safeParseToInt(const QString &text);
};
