#pragma once

#include "purchase/models/supplier_search_index.h"
#include "purchase/models/supplier_search_model.h"
#include "purchase/views/supplier_section_cells.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class CommonSearchBase;
class Commonbutton;
class DropdownComboBox;
class DuplicateInvoiceWarningIcon;
class ElidedLabel;
class FocusHandle;
class PurchaseInvoiceMultiProvider;
class PurchaseInvoiceProvider;
class PurchaseSupplierProvider;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
template <class T>
class CommonSingleSelectDropdown;

// The upper block of the purchase invoice screen: the supplier (a type-ahead
// over the store's suppliers), Aux, the invoice number with its
// duplicate check, the invoice date, the purchase mode, and once a supplier is
// chosen its column format and file. It keeps no invoice data of its own: it
// shows and edits the bundle's invoice, form and supplier states and is
// refreshed whenever they notify. Collapsed it is a small tab.
//
// What other parts of the screen supply are seams the screen sets: the move
// into the item grid, the column-format dialog and the file import.
class PurchaseInvoiceSupplierSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSupplierSearchMs = 500;
    static constexpr int kDuplicateCheckMs = 1000;
    static constexpr int kFocusDelayMs = 50;
    static inline const QStringList kPurchaseModes{QStringLiteral("Credit"), QStringLiteral("On Purchase"),
                                                   QStringLiteral("Advance")};

    // height: the window's height; width: the width the section has.
    PurchaseInvoiceSupplierSection(PurchaseInvoiceMultiProvider *bundle, int height, int width,
                                   QWidget *parent = nullptr);
    ~PurchaseInvoiceSupplierSection() override;

    // Leaving the section forwards: the item cell of the first row without an
    // item. By default the item rules' own hand-off.
    using FocusGrid = std::function<void()>;
    void setFocusGrid(FocusGrid focusGrid) { m_focusGrid = std::move(focusGrid); }
    // The column-format dialog: editable or read-only, showing the given
    // format, calling afterSaving with the format it saved.
    using FormatDialog = std::function<void(QWidget *context, bool editable, QJsonObject shown,
                                            std::function<void(QJsonObject)> afterSaving)>;
    void setFormatDialog(FormatDialog dialog) { m_formatDialog = std::move(dialog); }
    // The supplier file: picking one (sets the invoice's file name) and
    // processing it into the rows.
    using FileAction = std::function<QCoro::Task<void>(QWidget *context)>;
    void setFileActions(FileAction pickFile, FileAction processFile);

    void setSizes(int height, int width);

    // Suppliers whose name, ID or GSTIN holds the query in any case, in list
    // order, then the "+ Create New Supplier" entry; nothing for an empty query.
    static QList<SupplierSearchModel> searchSuppliers(const QList<SupplierSearchModel> &suppliers,
                                                      const QString &query);
    // The same with the suppliers' search texts kept in the index from one search to the next.
    static QList<SupplierSearchModel> searchSuppliers(SupplierSearchIndex &index,
                                                      const QList<SupplierSearchModel> &suppliers,
                                                      const QString &query);

    // Asks whether the chosen supplier already has a stored invoice of the
    // (trimmed) number; a reply for a supplier or number no longer in the
    // fields is dropped.
    QCoro::Task<void> checkDuplicateInvoice();

    // Controls, for the screen and tests.
    CommonSearchBase *supplierSearch() const { return m_search; }
    QLineEdit *supplierField() const;
    QLabel *gstinSuffix() const { return m_gstinSuffix; }
    QCheckBox *auxCheckBox() const { return m_aux; }
    QLineEdit *invoiceNoField() const { return m_invoiceNo; }
    DuplicateInvoiceWarningIcon *duplicateIcon() const { return m_duplicateIcon; }
    QLineEdit *invoiceDateField() const { return m_invoiceDate; }
    DropdownComboBox *purchaseModeBox() const;
    QLabel *paymentStatusLabel() const { return m_paymentStatus; }
    QWidget *fileRow() const { return m_fileRow; }
    DropdownComboBox *formatBox() const;
    QPushButton *viewButton() const { return m_view; }
    QPushButton *uploadButton() const { return m_upload; }
    QPushButton *createFormatButton() const { return m_createFormat; }
    Commonbutton *processButton() const { return m_process; }
    ElidedLabel *fileNameLabel() const { return m_fileName; }
    QProgressBar *progressBar() const { return m_progress; }
    QWidget *expandedPanel() const { return m_panel; }
    QWidget *collapsedTab() const { return m_collapsed; }
    QWidget *collapseTab() const { return m_collapseTab; }
    QTimer *supplierSearchTimer() const { return m_searchTimer; }

    // The cells shown now, in key order, with their widgets.
    struct CellRef {
        PurchaseSupplierCol col;
        QWidget *node = nullptr;
    };
    QList<CellRef> buildVisibleCellRefs() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPanel();
    void buildCollapsed();
    void refresh();
    void bindFocus();
    PurchaseInvoiceProvider *invoice() const;
    PurchaseSupplierProvider *supplierState() const;

    void supplierTextEdited(const QString &text);
    void runSupplierSearch();
    void supplierPicked(const SupplierSearchModel &entry);
    QCoro::Task<void> onSelectSupplier(SupplierSearchModel entry);
    void auxClicked(bool value);
    void onInvoiceNoChanged(const QString &text);
    QCoro::Task<void> pickInvoiceDate();
    void purchaseModeChosen(const QString &mode);
    void formatChosen(const QString &choice);
    void openFormat(bool create);
    void afterSavingExcelFormat(const QJsonObject &format);
    void uploadInvoice();
    QCoro::Task<void> pickAndMoveOn();
    QCoro::Task<void> processFile();
    void expandFromTab();

    // Keys (the section's one handler).
    bool handleKey(QWidget *watched, const QKeyEvent *key);
    bool isSectionMoveKey(const QKeyEvent *key) const;
    std::optional<CellRef> currentCellRef(const QList<CellRef> &cells) const;
    void moveSupplierNext();
    void moveSupplierPrev();
    void moveSupplierVertical(bool down);
    void leaveToGrid(QWidget *from, bool later);
    void watchKeys(QWidget *control);

    QPointer<PurchaseInvoiceMultiProvider> m_bundle;
    int m_height = 0;
    int m_width = 0;
    FocusGrid m_focusGrid;
    FormatDialog m_formatDialog;
    FileAction m_pickFile;
    FileAction m_processFile;
    QTimer *m_searchTimer = nullptr;
    QString m_searchText;
    SupplierSearchIndex m_searchIndex;
    bool m_refreshing = false;
    QString m_formatsFor; // the formats the choices were last logged for

    QWidget *m_panel = nullptr;
    QWidget *m_collapsed = nullptr;
    QLabel *m_collapsedText = nullptr;
    QWidget *m_collapseTab = nullptr;
    CommonSearchBase *m_search = nullptr;
    QLabel *m_gstinSuffix = nullptr;
    QCheckBox *m_aux = nullptr;
    QLabel *m_address = nullptr;
    QLineEdit *m_invoiceNo = nullptr;
    DuplicateInvoiceWarningIcon *m_duplicateIcon = nullptr;
    QLineEdit *m_invoiceDate = nullptr;
    CommonSingleSelectDropdown<QString> *m_purchaseMode = nullptr;
    QLabel *m_paymentStatus = nullptr;
    QWidget *m_fileRow = nullptr;
    CommonSingleSelectDropdown<QString> *m_format = nullptr;
    QPushButton *m_view = nullptr;
    ElidedLabel *m_fileName = nullptr;
    QPushButton *m_createFormat = nullptr;
    QPushButton *m_upload = nullptr;
    QWidget *m_progressRow = nullptr;
    QLabel *m_fetching = nullptr;
    QProgressBar *m_progress = nullptr;
    Commonbutton *m_process = nullptr;
};
