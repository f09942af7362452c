/*
 * Holds the rows of the SKU upload grid, lets the user edit them and keeps the error messages of
 * their cells. Two lists run in parallel, one with the SKUs and one with a map from column to
 * message for each row, and every change of rows must alter both. An edit goes through setData,
 * which stores the text, recomposes the name where needed and checks some columns; validateAll
 * checks all rows at once. One HSN message is shared by the whole grid and shown as the tooltip of
 * its HSN cells.
 */
#include "sku/models/sku_upload_model.h"

#include "sku/models/sku_constants.h"

#include <QRegularExpression>

const QString SkuUploadModel::kRequiredMessage = QStringLiteral("this is required");
const QString SkuUploadModel::kHsnRequiredMessage = QStringLiteral("This field is required");
const QString SkuUploadModel::kHsnFormatMessage = QStringLiteral("Value should be a number with 4, 6, or 8 digits");

namespace {
// headerData picks a title by column number, so the order must follow the column enum. The last
// title is empty on purpose of position: it keeps the list as long as the columns.
const QStringList &headers()
{
    static const QStringList list{QStringLiteral("S. No."),      QStringLiteral("SKU Name"),
                                  QStringLiteral("Company Name"), QStringLiteral("Product Name"),
                                  QStringLiteral("Variant"),      QStringLiteral("Strength"),
                                  QStringLiteral("Pack"),         QStringLiteral("Salt"),
                                  QStringLiteral("Packaging Type"), QStringLiteral("Trade Status"),
                                  QStringLiteral("HSN"),          QStringLiteral("GST"),
                                  QString()};
    return list;
}

// Cells checked while they are edited; Product Name is checked only by Submit.
bool checkedWhileEditing(int column)
{
    switch (column) {
    case SkuUploadModel::SkuName:
    case SkuUploadModel::CompanyName:
    case SkuUploadModel::Pack:
    case SkuUploadModel::PackagingType:
    case SkuUploadModel::Hsn:
        return true;
    default:
        return false;
    }
}

// Columns whose edit makes setData call updateSkuName on the row.
bool composesName(int column)
{
    return column == SkuUploadModel::ProductName || column == SkuUploadModel::Variant ||
           column == SkuUploadModel::Strength || column == SkuUploadModel::Pack;
}

// The columns validateAll checks. A column listed in checkedWhileEditing belongs here too, because
// validateAll clears every message of a row and brings back only those it finds for these columns.
constexpr int kCheckedColumns[] = {SkuUploadModel::SkuName, SkuUploadModel::CompanyName,
                                   SkuUploadModel::ProductName, SkuUploadModel::Pack,
                                   SkuUploadModel::PackagingType, SkuUploadModel::Hsn};
} // namespace

QString SkuUploadModel::requiredCheck(const QString &text)
{
    return text.isEmpty() ? kRequiredMessage : QString();
}

QString SkuUploadModel::hsnCheck(const QString &text)
{
    // Anchored as a whole: "$" alone would let a trailing line break pass.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}|[0-9]{6}|[0-9]{8}")));
    // The empty text gets its own message before the pattern is tried. Of the others, 1234, 123456
    // and 12345678 pass, while 12345 and 12a4 get the format message.
    if (text.isEmpty())
        return kHsnRequiredMessage;
    return pattern.match(text).hasMatch() ? QString() : kHsnFormatMessage;
}

SkuUploadModel::SkuUploadModel(QObject *parent) : QAbstractTableModel(parent) {}

int SkuUploadModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SkuUploadModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Gives nothing for the serial number, the delete column and the SKU name. The name is reached
// through skuNameText and setSkuNameText instead, so callers handle SkuName before they ask here.
std::optional<Sku::Field> SkuUploadModel::fieldOfColumn(int column)
{
    switch (column) {
    case CompanyName: return Sku::Field::company;
    case ProductName: return Sku::Field::product;
    case Variant: return Sku::Field::variant;
    case Strength: return Sku::Field::strength;
    case Pack: return Sku::Field::pack;
    case Salt: return Sku::Field::salt;
    case PackagingType: return Sku::Field::package;
    case TradeStatus: return Sku::Field::tradeStatus;
    case Hsn: return Sku::Field::hsn;
    case Gst: return Sku::Field::GST;
    default: return std::nullopt;
    }
}

QVariant SkuUploadModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return {};
    const Sku &sku = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == SerialNo)
            return QString::number(index.row() + 1);
        if (column == SkuName)
            return sku.skuNameText();
        if (const std::optional<Sku::Field> field = fieldOfColumn(column))
            return sku.value(*field);
        return {};
    case MessageRole:
        return cellMessage(index.row(), column);
    // The shared message is shown on the HSN cell of every row, whichever row it came from; the
    // message of a single cell is read through MessageRole.
    case Qt::ToolTipRole:
        if (column == Hsn)
            return m_hsnMessage;
        return {};
    default:
        return {};
    }
}

QVariant SkuUploadModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return headers().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SkuUploadModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() != SerialNo && index.column() != Delete)
        f |= Qt::ItemIsEditable;
    return f;
}

bool SkuUploadModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    const int row = index.row();
    const int column = index.column();
    const QString text = value.toString();
    Sku &sku = m_rows[row];
    if (column == SkuName) {
        // A name typed here lasts until updateSkuName next runs for the row, which an edit of
        // product, variant, strength or pack brings about, or a choice of trade status or GST in
        // any row.
        sku.setSkuNameText(text);
    } else if (const std::optional<Sku::Field> field = fieldOfColumn(column)) {
        // An empty text is let through so that a choice can be cleared. A refused text returns
        // before anything is stored, and no signal is sent.
        if (column == TradeStatus && !text.isEmpty() && !SkuConstants::tradeList().contains(text))
            return false;
        if (column == Gst && !text.isEmpty() && !SkuConstants::gstList().contains(text))
            return false;
        sku.setValue(*field, text);
        if (composesName(column))
            sku.updateSkuName();
    } else {
        return false;
    }
    // The check reads the cell from the SKU, so it has to come after the new value is stored.
    if (checkedWhileEditing(column))
        setMessage(row, column, checkCell(sku, column));
    // The shared message takes the result of the cell just edited, and a valid HSN empties it. The
    // cell's own message must be set first, since it is read back here.
    if (column == Hsn)
        setHsnMessage(cellMessage(row, Hsn));
    // The whole row is announced because an edit of one part can also change the name cell.
    emit dataChanged(this->index(row, 0), this->index(row, ColumnCount - 1));
    // A choice redraws the grid, which brings back every composed name.
    if (column == TradeStatus || column == Gst)
        recomposeAllNames();
    return true;
}

// Takes over the rows and starts each with an empty message map, so messages of the former rows
// are gone. Nothing is checked until a cell is edited or validateAll runs.
void SkuUploadModel::setRows(QList<Sku> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_messages = QList<QMap<int, QString>>(m_rows.size());
    endResetModel();
}

// Appends one row at the end, with its empty message map, and returns its index. Both lists grow
// between the begin and end calls, so views never see them with different lengths.
int SkuUploadModel::addRow()
{
    const int row = static_cast<int>(m_rows.size());
    beginInsertRows({}, row, row);
    Sku sku;
    sku.assignSku();
    m_rows.append(std::move(sku));
    m_messages.append(QMap<int, QString>());
    endInsertRows();
    return row;
}

// The message map goes together with its row; otherwise the messages below would belong to the
// wrong SKUs. An index outside the grid is ignored. Removing row 1 of 4 moves rows 2 and 3 up to 1
// and 2, whose serial numbers are then announced as changed.
void SkuUploadModel::removeRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    m_messages.removeAt(row);
    endRemoveRows();
    // The serial numbers below it moved up.
    if (row < m_rows.size())
        emit dataChanged(index(row, SerialNo), index(static_cast<int>(m_rows.size()) - 1, SerialNo));
    if (m_rows.isEmpty())
        emit lastRowRemoved();
}

// Goes through setRows, so lastRowRemoved is not sent, unlike when removeRow takes the last row
// away.
void SkuUploadModel::clear()
{
    setRows({});
}

QString SkuUploadModel::cellMessage(int row, int column) const
{
    if (row < 0 || row >= m_messages.size())
        return {};
    return m_messages.at(row).value(column);
}

// Checks every row afresh and returns true when no cell fails, which includes an empty grid. If
// rows 1 and 3 fail, firstInvalidRow receives 1; if none fails, it receives -1. The pointer may be
// null when the caller needs only the result.
bool SkuUploadModel::validateAll(int *firstInvalidRow)
{
    int first = -1;
    QString lastHsn;
    for (int row = 0; row < m_rows.size(); ++row) {
        QMap<int, QString> &messages = m_messages[row];
        messages.clear();
        for (const int column : kCheckedColumns) {
            const QString message = checkCell(m_rows.at(row), column);
            if (!message.isEmpty())
                messages.insert(column, message);
            // Overwritten row by row, so the shared message ends up with the HSN result of the
            // last row, empty when that one is valid.
            if (column == Hsn)
                lastHsn = message;
        }
        if (first < 0 && !messages.isEmpty())
            first = row;
    }
    if (!m_rows.isEmpty()) {
        setHsnMessage(lastHsn);
        emit dataChanged(index(0, 0), index(static_cast<int>(m_rows.size()) - 1, ColumnCount - 1));
    }
    if (firstInvalidRow)
        *firstInvalidRow = first;
    return first < 0;
}

// Returns the message for a cell, or empty text when it passes. Columns other than the HSN only
// have to be filled; one without a field, such as the serial number, passes.
QString SkuUploadModel::checkCell(const Sku &sku, int column) const
{
    switch (column) {
    case SkuName: return requiredCheck(sku.skuNameText());
    case Hsn: return hsnCheck(sku.value(Sku::Field::hsn));
    default:
        if (const std::optional<Sku::Field> field = fieldOfColumn(column))
            return requiredCheck(sku.value(*field));
        return {};
    }
}

// An empty message removes the entry instead of being stored, so a map has entries only for
// failing cells. validateAll counts on this when it takes a non-empty map as a failing row.
void SkuUploadModel::setMessage(int row, int column, const QString &message)
{
    QMap<int, QString> &messages = m_messages[row];
    if (message.isEmpty())
        messages.remove(column);
    else
        messages.insert(column, message);
}

void SkuUploadModel::setHsnMessage(const QString &message)
{
    // An unchanged message sends no signals, which spares a redraw on each further edit with the
    // same result.
    if (m_hsnMessage == message)
        return;
    m_hsnMessage = message;
    // The tooltip is the same in all rows, so the entire HSN column is announced.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, Hsn), index(static_cast<int>(m_rows.size()) - 1, Hsn), {Qt::ToolTipRole});
    emit hsnMessageChanged();
}

// Calls updateSkuName for every row, which also replaces names typed by hand. The name is checked
// again only where it already had a message, so rows without one do not gain an error from a
// choice made elsewhere.
void SkuUploadModel::recomposeAllNames()
{
    if (m_rows.isEmpty())
        return;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        Sku &sku = m_rows[row];
        sku.updateSkuName();
        // A message under the name stood for the text typed before.
        if (m_messages.at(row).contains(SkuName))
            setMessage(static_cast<int>(row), SkuName, checkCell(sku, SkuName));
    }
    emit dataChanged(index(0, SkuName), index(static_cast<int>(m_rows.size()) - 1, SkuName));
}
