/*
 * Keeps the busy and mode flags and the validation messages of the add-inventory screen, and
 * mirrors the flags into the page's model. The flag setters go through setFlag, which writes both
 * copies before it notifies; initializeFromModel copies the other way. Validation drops the old
 * messages, runs the form's own checks and then the row rules, whose message comes back through
 * addValidationError.
 */
#include "inventory/controllers/add_inventory_provider.h"

#include "inventory/add/models/add_inventory_model.h"
#include "inventory/controllers/add_inventory_controllers.h"

using InventoryAdd::AddInventoryModel;

AddInventoryProvider::AddInventoryProvider(QObject *parent) : ErrorProvider(parent) {}

AddInventoryProvider::AddInventoryProvider(AddInventoryModel *page, QObject *parent)
    : ErrorProvider(parent), m_page(page)
{
}

AddInventoryModel *AddInventoryProvider::page() const
{
    return m_page;
}

void AddInventoryProvider::initializeFromModel()
{
    if (!m_page)
        return;
    m_isBulkUploadView = m_page->isBulkUploadView;
    m_isSearchLoading = m_page->isSearchLoading;
    m_isSubmitLoading = m_page->isSubmitLoading;
    m_isFileProcessing = m_page->isFileProcessing;
    m_isDraftSaved = false;
    m_page->isDraftSaved = false;
    // A search running when the screen was left is not shown as running.
    if (m_isSearchLoading) {
        m_isSearchLoading = false;
        m_page->isSearchLoading = false;
    }
}

// `copy` names the model member that belongs to `field`. Both are written before the notification,
// so a listener reads the same value from either side.
void AddInventoryProvider::setFlag(bool &field, bool AddInventoryModel::*copy, bool value)
{
    field = value;
    if (m_page)
        (*m_page).*copy = value;
    notifyListeners();
}

void AddInventoryProvider::toggleBulkUploadView()
{
    setFlag(m_isBulkUploadView, &AddInventoryModel::isBulkUploadView, !m_isBulkUploadView);
}

void AddInventoryProvider::setIsSearchLoading(bool value)
{
    setFlag(m_isSearchLoading, &AddInventoryModel::isSearchLoading, value);
}

void AddInventoryProvider::setIsSubmitLoading(bool value)
{
    setFlag(m_isSubmitLoading, &AddInventoryModel::isSubmitLoading, value);
}

void AddInventoryProvider::setIsDraftSaved(bool value)
{
    setFlag(m_isDraftSaved, &AddInventoryModel::isDraftSaved, value);
}

void AddInventoryProvider::setIsFileProcessing(bool value)
{
    setFlag(m_isFileProcessing, &AddInventoryModel::isFileProcessing, value);
}

bool AddInventoryProvider::validateInventory()
{
    clearValidationErrors();
    // An absent result of the form checks counts as a failure. This exit adds no message itself,
    // so a false return does not imply hasErrors().
    if (!m_page || !m_page->runFormChecks().value_or(false))
        return false;
    return AddInventoryControllers::validationBeforeInventoryFunction(
        *m_page, [this](const QString &message) { addValidationError(message); });
}

void AddInventoryProvider::addValidationError(const QString &message)
{
    m_validationErrors.append(message);
    notifyListeners();
}

void AddInventoryProvider::clearValidationErrors()
{
    m_validationErrors.clear();
    notifyListeners();
}

QStringList AddInventoryProvider::getErrors() const
{
    QStringList copy = m_validationErrors;
    copy.detach();
    return copy;
}

void AddInventoryProvider::refreshInventory()
{
    // Cleared directly instead of through clearValidationErrors: setIsDraftSaved notifies, and
    // that one notification covers both changes.
    m_validationErrors.clear();
    setIsDraftSaved(false);
}
