#pragma once

#include "core/files/file_rows.h"
#include "inventory/add/models/excel_format_model.h"
#include "inventory/add/models/inventory_supplier_search_model.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <stdexcept>

class AddInventoryProvider;
class QWidget;

namespace InventoryAdd {
class AddInventoryModel;

// A file or a column format that cannot be imported, with the message for the user.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The rows of a file as row maps, with the names to map to SKUs.
struct ImportedRows {
    QJsonArray rowMaps;
    // {"product": name} per row map, in the same order.
    QJsonArray products;
    // Grid positions (from 1) of rows holding a number or a date that cannot be read.
    QList<int> unreadableRows;
};

// Loading the add-inventory grid from a spreadsheet or CSV file through a saved
// column format: the formats, the file chosen, the rows read and mapped to SKUs.
class AddInventoryImport {
public:
    // The system's file dialog for .xlsx, .xls and .csv files; a second call while it
    // is open does nothing. A chosen file becomes the page's file and its name.
    static QCoro::Task<void> pickInventoryFile(QPointer<AddInventoryModel> page, QWidget *context);
    // The formats saved on the REST service after the blank "Create New Format" entry;
    // a list that cannot be had leaves the page's list as it was.
    static QCoro::Task<bool> getExcelFormatList(QPointer<AddInventoryModel> page, QWidget *context);
    // A copy of the listed format of that name; a blank format when none has it.
    static ExcelFormatModel getExcelFormatByName(const AddInventoryModel &page, const QString &name);
    // The progress bar full before processing starts.
    static void showProgessIndicator(AddInventoryModel &page);
    // Processes the chosen file with the chosen format, the provider (else the page)
    // showing it meanwhile; ignored while a file is processed. Afterwards a file must
    // be chosen again and the rows are editable. True when the rows were replaced.
    static QCoro::Task<bool> onClickProcessFile(QPointer<AddInventoryModel> page,
                                                QPointer<AddInventoryProvider> provider, QWidget *context);
    // The grid's rows from the file: read, mapped to SKUs, put in one go. Any failure is
    // told with its reason and the grid keeps its rows. True when they were replaced.
    static QCoro::Task<bool> extractData(QPointer<AddInventoryModel> page, QString file, QWidget *context);

    // One cell as text without blanks around; empty for no cell (-1, past the row's
    // end), an empty cell and the text "null".
    static QString getCellValue(int index, const FileRow &cells);
    // The first data row's position (from 0); throws ImportError for a text that is not
    // a whole number of 1 or more.
    static int firstDataRow(const QString &rowStartIndex);
    // The column of a format's letters; -1 for an empty text. Throws ImportError naming
    // the field for letters out of range.
    static int columnOf(const ExcelFormatModel::ColumnField &field, const QString &letters);
    // The row maps of the file's rows from the first data row on, by the format; rows
    // without an item name are skipped. Suppliers match by their exact name (the later
    // of two namesakes); "today" fills a missing purchase date.
    static ImportedRows buildRowMaps(const FileRows &rows, const ExcelFormatModel &format,
                                     const QList<InventorySupplierSearchModel> &suppliers, const QDate &today);
    // The mapping request's body: the products and the invoice's supplier.
    static QString mappingRequest(const QJsonArray &products, const QString &supplierID);
    // The mapping reply laid over the row maps, position by position: the SKU, a pack and
    // name that are not blank, discounts other than "0" and "null", and sellLoose.
    static void applySkuMapping(QJsonArray &rowMaps, const QJsonArray &reply);
    // Asks the REST service for the SKUs of the names; nothing when it cannot be had,
    // and the row maps stay as they were.
    static QCoro::Task<std::optional<QJsonArray>> getSkuMappingResults(QJsonArray products, QWidget *context);
};

} // namespace InventoryAdd
