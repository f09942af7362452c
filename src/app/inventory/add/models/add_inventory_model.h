#pragma once

#include "core/change_notifier.h"
#include "inventory/add/models/excel_format_model.h"
#include "inventory/add/models/inventory_item_search_model.h"
#include "inventory/add/models/inventory_row_data.h"
#include "inventory/add/models/inventory_supplier_search_model.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace InventoryAdd {

// The add-inventory page of the signed-in session: its rows, suggestions, the
// suppliers and column formats loaded, the chosen file, totals, draft and the
// flags that outlive the screen. The grid's rows always end with one empty row.
class AddInventoryModel : public ChangeNotifier {
    Q_OBJECT
public:
    explicit AddInventoryModel(QObject *parent = nullptr);
    // The session's page in the root state table.
    static AddInventoryModel &session();

    // The grid's rows in display order.
    const QList<InventoryRowData> &itemsList() const { return m_itemsList; }
    int rowCount() const { return int(m_itemsList.size()); }
    // The row at a position, to be changed; null outside the list.
    InventoryRowData *row(int index);
    // The row a key names; null once it has left the page.
    InventoryRowData *rowByKey(quint64 key);
    int indexOfKey(quint64 key) const;
    // The first row without a SKU (trimmed), where the grid-focus key lands; -1 when none.
    int firstRowWithoutSku() const;
    // Replaces the rows; each gets a key of its own.
    void setItemsList(QList<InventoryRowData> rows);
    void appendRow(InventoryRowData row);
    void appendEmptyRow() { appendRow(InventoryRowData()); }
    void removeRowAt(int index);
    // The aux flag of every row but the trailing empty one.
    void setAuxOfFilledRows(bool value);

    // The sums of the rows' pack and loose quantities, each text read by `whole`
    // (always the same function). A row's texts are read again only once it has been
    // handed out by row() or rowByKey(), so a keystroke on a page of 100,000 rows
    // reads the rows it may have changed, not the page.
    using WholeReader = qint64 (*)(const QString &);
    std::pair<qint64, qint64> quantityTotals(WholeReader whole);

    // The field checks of the grid's form, which add their own messages: set by the
    // grid while it is shown. Nothing when no form is on screen.
    void setFormChecks(QObject *form, std::function<bool()> checks);
    std::optional<bool> runFormChecks() const;

    QList<InventoryItemSearchModel> inventoryItemSearchList;
    QList<InventorySupplierSearchModel> availableSuppliersList;
    QList<InventorySupplierSearchModel> supplierSearch;
    QString excelFilePath;
    ExcelFormatModel selectedExcelFormat = ExcelFormatModel::getDefaultNewFormat();
    QList<ExcelFormatModel> availableExcelFormats;
    bool isSearchLoading = false;
    bool isSubmitLoading = false;
    bool isFileProcessing = false;
    bool isBulkUploadView = false;
    bool isDraftSaved = false;
    QString selectedFormatName = ExcelFormatModel::createNewFormatName();
    QString selectedFileName;
    double fileProgress = 0;
    qint64 totalQuantityBulk = 0;
    qint64 totalQuantityLoose = 0;
    QString currentInventoryDraftID;
    bool negativeInventoryPopupDismissed = false;
    bool allRowsAux = false;
    bool isPickingFile = false;
    bool isExcelUploaded = false;

private:
    InventoryRowData stamped(InventoryRowData row);

    void touch(int index);
    void forgetQuantities();

    QList<InventoryRowData> m_itemsList;
    quint64 m_lastRowKey = 0;
    // The quantities read per row, and their sums over the rows not handed out since.
    bool m_quantitiesRead = false;
    std::vector<std::pair<qint64, qint64>> m_quantities;
    std::vector<bool> m_touched;
    std::vector<int> m_touchedRows;
    qint64 m_settledBulk = 0;
    qint64 m_settledLoose = 0;
    QPointer<QObject> m_form;
    std::function<bool()> m_formChecks;
};

} // namespace InventoryAdd
