#pragma once

#include <QRegularExpression>
#include <QValidator>

// Input filter of a cell of the bill and purchase grids: keeps the longest
// beginning of the text that fits the cell's pattern, for typed and pasted
// text alike ("12.345" becomes "12.34", "5a" becomes "5"). A plain
// regular-expression validator would refuse the whole edit instead.
class GridCellFilter : public QValidator {
    Q_OBJECT
public:
    enum class Kind {
        Digits,  // quantities, compact GST%, HSN
        Decimal, // "^\d*\.?\d{0,2}": prices, discounts, main GST%
    };

    explicit GridCellFilter(Kind kind, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

    // The longest beginning of `text` that fits.
    QString filtered(const QString &text) const;
    static QString filtered(Kind kind, const QString &text);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
