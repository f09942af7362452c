#pragma once

#include "printing/layout/layout_table.h"
#include "printing/pdf/pdf_font.h"

#include <QList>
#include <QString>
#include <memory>

class BillGridItemModel;

// The item tables of the A4 bill, chosen by the bill-type text.
namespace pdf_generator {

using GridRows = QList<const BillGridItemModel *>;

// "GST INVOICE", "RETURN INVOICE": the sales table; "PRODUCT INFORMATION",
// "RETURN PRODUCT INFORMATION": the auxiliary one; any other text the
// purchase return table. Fields a row of another kind lacks print empty.
std::shared_ptr<LayoutTable> _buildGridTable(const QString &billType, PdfFont boldFont, PdfFont regularFont,
                                             const GridRows &rows, double cellFontSize, double headerBaseSize,
                                             double pageHeight);
std::shared_ptr<LayoutTable> _buildSalesTable(const TableStyle &style, const GridRows &rows);
std::shared_ptr<LayoutTable> _buildSalesAuxTable(const TableStyle &style, const GridRows &rows);
std::shared_ptr<LayoutTable> _buildPurchaseReturnTable(const TableStyle &style, const GridRows &rows);

} // namespace pdf_generator
