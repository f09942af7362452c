#pragma once

#include "printing/layout/layout_node.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

struct TableColumn {
    QString header = {};
    // Horizontal placement of the column's texts; they are always centred vertically.
    Qt::Alignment align = Qt::AlignHCenter;
};

struct TableStyle {
    FontSpec headerFont = {};
    FontSpec cellFont = {};
    QColor headerBackground = QColor(0xE0, 0xE0, 0xE0);
    // Rule around every cell.
    double ruleWidth = 1;
    QColor ruleColor = Qt::black;
    // Inside every cell, header cells included.
    double padding = 5;
    double minRowHeight = 0;
};

// A ruled table of texts with one header row. Column widths follow the widest
// text of each column and are stretched in proportion to the width the table
// gets; cells wrap when the table is narrower than its content.
//
// Painted whole it is an ordinary node. LayoutDocument breaks it between rows
// instead: each page's part starts with the header row again (paintRows).
class LayoutTable : public LayoutNode {
public:
    LayoutTable(QList<TableColumn> columns, const QList<QStringList> &rows, const TableStyle &style);

    int rowCount() const { return int(m_cells.size()); }
    int columnCount() const { return int(m_columns.size()); }

    // Widths of the columns at a table width.
    std::vector<double> columnWidths(const LayoutContext &context, double width) const;
    double headerHeight(const LayoutContext &context, double width) const;
    double rowHeight(const LayoutContext &context, double width, int row) const;
    // Height of the header and rows [first, end).
    double partHeight(const LayoutContext &context, double width, int first, int end) const;
    // The header row and rows [first, end) from rect's top-left, rect's width wide.
    void paintRows(const LayoutContext &context, const QRectF &rect, int first, int end) const;

    double naturalWidth(const LayoutContext &context) const override;
    double heightFor(const LayoutContext &context, double width) const override;
    void paint(const LayoutContext &context, const QRectF &rect) const override;

private:
    double rowHeightOf(const LayoutContext &context, const std::vector<double> &widths,
                       const std::vector<LayoutNodePtr> &cells) const;
    void paintRow(const LayoutContext &context, const std::vector<double> &widths, const std::vector<LayoutNodePtr> &cells,
                  const QRectF &rect, bool header) const;
    void measure(const LayoutContext &context, double width) const;

    QList<TableColumn> m_columns;
    TableStyle m_style;
    std::vector<LayoutNodePtr> m_header;
    std::vector<std::vector<LayoutNodePtr>> m_cells;
    mutable double m_measuredWidth = -1;
    mutable std::vector<double> m_widths;
    mutable double m_headerHeight = 0;
    mutable std::vector<double> m_rowHeights;
};
