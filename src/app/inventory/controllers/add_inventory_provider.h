#pragma once

#include "core/models/error_provider.h"

#include <QPointer>
#include <QStringList>

namespace InventoryAdd {
class AddInventoryModel;
}

// State of the adding-inventory screen: the validation messages of its rows and its
// busy and mode flags. One per opening of the screen; the flags are written through
// to the page's model, which outlives the screen, and read back when it opens again.
class AddInventoryProvider : public ErrorProvider {
    Q_OBJECT
public:
    // Without a page the flags are its own only and validation fails.
    explicit AddInventoryProvider(QObject *parent = nullptr);
    explicit AddInventoryProvider(InventoryAdd::AddInventoryModel *page, QObject *parent = nullptr);

    InventoryAdd::AddInventoryModel *page() const;

    // The flags from the page's copies; the saved-draft state and a search left
    // running are off. Does not notify.
    void initializeFromModel();

    bool isBulkUploadView() const { return m_isBulkUploadView; }
    bool isSearchLoading() const { return m_isSearchLoading; }
    bool isSubmitLoading() const { return m_isSubmitLoading; }
    bool isFileProcessing() const { return m_isFileProcessing; }
    bool isDraftSaved() const { return m_isDraftSaved; }
    void toggleBulkUploadView();
    void setIsSearchLoading(bool value);
    void setIsSubmitLoading(bool value);
    void setIsDraftSaved(bool value);
    void setIsFileProcessing(bool value);

    // The checks before a submission: the grid's field checks, then the row rules;
    // false when the grid's form is not on screen.
    bool validateInventory();

    void addValidationError(const QString &message);
    void clearValidationErrors();

    bool hasErrors() const override { return !m_validationErrors.isEmpty(); }
    // A copy in the order the messages were added: later changes do not reach it.
    QStringList getErrors() const override;

    // Refresh: no messages, not a saved draft.
    void refreshInventory();

private:
    void setFlag(bool &field, bool InventoryAdd::AddInventoryModel::*copy, bool value);

    QPointer<InventoryAdd::AddInventoryModel> m_page;
    QStringList m_validationErrors;
    bool m_isBulkUploadView = false;
    bool m_isSearchLoading = false;
    bool m_isSubmitLoading = false;
    bool m_isFileProcessing = false;
    bool m_isDraftSaved = false;
};
