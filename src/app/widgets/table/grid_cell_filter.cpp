#include "widgets/table/grid_cell_filter.h"

GridCellFilter::GridCellFilter(Kind kind, QObject *parent) : QValidator(parent), m_kind(kind)
{
}

QString GridCellFilter::filtered(Kind kind, const QString &text)
{
    // One pass over the text: the pattern of both kinds is a prefix-closed
    // language, so the first character that cannot follow ends the kept part.
    qsizetype kept = 0;
    bool seenPoint = false;
    int decimals = 0;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            if (seenPoint) {
                if (decimals == 2)
                    break;
                ++decimals;
            }
        } else if (c == u'.' && kind == Kind::Decimal && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
        ++kept;
    }
    return text.left(kept);
}

QString GridCellFilter::filtered(const QString &text) const
{
    return filtered(m_kind, text);
}

QValidator::State GridCellFilter::validate(QString &input, int &pos) const
{
    const QString kept = filtered(input);
    if (kept.size() != input.size()) {
        input = kept;
        pos = qMin(pos, static_cast<int>(kept.size()));
    }
    return Acceptable;
}

void GridCellFilter::fixup(QString &input) const
{
    input = filtered(input);
}
