#pragma once

// The benchmarks' 100,000-row supplier invoice: one line per row (code, name,
// HSN, batch, expiry, pack, qty, free, MRP, rate, GST, amount), written as CSV
// text and as a libxlsxwriter workbook, the same rows in both.
#include <QChar>
#include <QString>
#include <QStringList>
#include <xlsxwriter.h>

namespace GeneratedInvoice {

inline QString heading()
{
    return QStringLiteral("Code,Name,HSN,Batch,Expiry,Pack,Qty,Free,MRP,Rate,GST,Amount");
}

inline QStringList line(int i)
{
    static const QStringList names{QStringLiteral("Paracetamol 500mg Tab"), QStringLiteral("Amoxicillin 250mg Cap"),
                                   QStringLiteral("Crème Dermique 30g"), QStringLiteral("Cough Syrup, 100ml"),
                                   QStringLiteral("Vitamin D3 60K"), QStringLiteral("Pantoprazole 40mg")};
    const int qty = 1 + i % 50;
    const double rate = 10.0 + (i % 400) * 0.25;
    return {QStringLiteral("SKU%1").arg(i, 6, 10, QLatin1Char('0')),
            names.at(i % names.size()) + QStringLiteral(" #%1").arg(i % 997),
            QString::number(30049000 + i % 99),
            QStringLiteral("B%1A").arg(2300 + i % 500),
            QStringLiteral("2027-%1-28").arg(1 + i % 12, 2, 10, QLatin1Char('0')),
            QStringLiteral("10"),
            QString::number(qty),
            QString::number(i % 3),
            QString::number(rate * 1.3, 'f', 2),
            QString::number(rate, 'f', 2),
            QStringLiteral("12"),
            QString::number(rate * qty * 1.12, 'f', 2)};
}

inline QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The heading and `rows` lines, each ended by CR LF.
inline QString csv(int rows)
{
    QString text = heading() + QStringLiteral("\r\n");
    for (int i = 0; i < rows; ++i) {
        QStringList quoted;
        for (const QString &cell : line(i))
            quoted << csvField(cell);
        text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text;
}

// The lines without a heading, numbers as numbers except the HSN code; false when it cannot be written.
inline bool writeXlsx(const QString &path, int rows)
{
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Invoice");
    for (int i = 0; i < rows; ++i) {
        const QStringList cells = line(i);
        for (int c = 0; c < cells.size(); ++c) {
            bool number = false;
            const double value = cells[c].toDouble(&number);
            if (number && c != 2)
                worksheet_write_number(ws, lxw_row_t(i), lxw_col_t(c), value, nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(i), lxw_col_t(c), cells[c].toUtf8().constData(), nullptr);
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace GeneratedInvoice
