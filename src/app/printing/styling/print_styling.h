#pragma once

#include "printing/styling/print_text_style.h"

#include <QMap>
#include <QString>

// The bill's text looks for a store, and the box sizes of the on-screen top section.
class PrintStyling {
public:
    static PrintTextStyle storeNameStyling(const QString &storeID);
    static PrintTextStyle storeAddressStyling(const QString &storeID);
    static PrintTextStyle billTopSectionHeaderStyling(const QString &storeID);
    static PrintTextStyle billTopSectionContentStyling(const QString &storeID, bool bold);
    static PrintTextStyle billTypeTextStyling(const QString &storeID);
    static PrintTextStyle billGridSectionRowHeaderStyling(const QString &storeID);
    static PrintTextStyle billGridSectionRowStyling(const QString &storeID, bool bold);
    static PrintTextStyle premiumSavingsMessageStyling(const QString &storeID);
    static PrintTextStyle gstDetailsStyling(const QString &storeID);
    static PrintTextStyle termAndConditionStyling(const QString &storeID);
    static PrintTextStyle paymentSectionHeaderStyling(const QString &storeID, bool bold);
    static PrintTextStyle paymentSectionContentStyling(const QString &storeID, bool bold);
    static PrintTextStyle bottomSignatureHeaderStyling(const QString &storeID);

    // Row -> column -> size key -> fraction of the window width or height.
    using DimensionTable = QMap<int, QMap<int, QMap<QString, double>>>;
    static const DimensionTable &dimensions();

    // Fractions of the window width (widths) or height (heights); a size the
    // table lacks takes its default.
    static double titleWidth(int row, int column);
    static double titleHeight(int row, int column);
    static double bodyWidth(int row, int column);
    static double bodyHeight(int row, int column);

private:
    static PrintTextStyle _styler(const QString &storeID, const QString &key);
    static PrintTextStyle withBold(PrintTextStyle style, bool bold);
    static double dimension(int row, int column, const QString &key, double fallback);
};
