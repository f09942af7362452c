#pragma once

#include "widgets/dialogs/common_popup_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QCheckBox;
class QToolButton;
class HighlightedButton;
class SalesTabModel;
class SingleSelectDropdownBase;
class CustomerFormField;
template <class T>
class CommonSingleSelectDropdown;

// Registers a new customer for a bill or updates the bill's customer. The
// dialog edits its own copy of the customer form; a save checks the shown
// fields, writes them into CustomerInputModel, sends them and, when the
// service answers with the customer's ID, makes that customer the bill's and
// closes. A refused form or a failed save keeps the dialog open with every
// typed value. The close icon and Escape close it without saving; a click
// outside does not.
class CustomerInputDialog : public CommonPopupDialog {
    Q_OBJECT
public:
    // The nine text fields, in the order of the form.
    enum class Field { MobileNo, PatientName, AbhaNumber, WhatsappNo, PatientAge, Dob, Address, City, Pincode };
    static constexpr int kFieldCount = 9;

    // width: the opener's; the dialog is 80% of it wide, at most 600.
    CustomerInputDialog(double width, std::shared_ptr<SalesTabModel> tabModel, bool isUpdate,
                        std::optional<QString> searchText, QWidget *context = nullptr);
    ~CustomerInputDialog() override;

    // Opens the dialog over the context's window and waits until it closes.
    static QCoro::Task<void> show(QWidget *context, double width, std::shared_ptr<SalesTabModel> tabModel,
                                  bool isUpdate, std::optional<QString> searchText = std::nullopt);
    using QDialog::show;

    // The save of both save buttons; a second press while one runs does nothing.
    QCoro::Task<void> saveCustomer();

    bool isUpdate() const { return m_isUpdate; }
    bool showsMoreDetails() const { return m_showMoreDetails; }
    bool isSaving() const { return m_isSaving; }
    void showMoreDetails();

    // The input of a field (a QLineEdit, or a QPlainTextEdit for the address).
    QWidget *editor(Field field) const;
    bool isReadOnly(Field field) const;
    QString text(Field field) const;
    QString label(Field field) const;
    // The message under the field; empty when it passed or was not checked.
    QString errorText(Field field) const;
    bool isFieldShown(Field field) const;

    QString selectedGender() const { return m_selectedGender; }
    QString selectedProfession() const { return m_selectedProfession; }
    bool isPremiumCustomer() const { return m_isPremiumCustomer; }
    void setSelectedGender(const QString &gender);
    void setSelectedProfession(const QString &profession);

    // The save button of the form shown now.
    HighlightedButton *saveButton() const;
    HighlightedButton *shortSaveButton() const { return m_shortSave; }
    HighlightedButton *longSaveButton() const { return m_longSave; }
    QToolButton *moreDetailsButton() const { return m_moreDetails; }
    QCheckBox *premiumBox() const { return m_premium; }
    SingleSelectDropdownBase *genderDropdown() const;
    SingleSelectDropdownBase *professionDropdown() const;

    static const QString kCouldNotSave;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initializeControllers();
    bool validateForm();
    void setSaving(bool saving);
    CustomerFormField *field(Field field) const { return m_fields.at(static_cast<int>(field)); }

    std::shared_ptr<SalesTabModel> m_tab;
    bool m_isUpdate = false;
    std::optional<QString> m_searchText;
    bool m_showMoreDetails = false;
    bool m_isSaving = false;
    QString m_selectedGender;
    QString m_selectedProfession;
    bool m_isPremiumCustomer = false;
    QList<CustomerFormField *> m_fields;
    QWidget *m_shortRow = nullptr;
    QWidget *m_longSection = nullptr;
    QToolButton *m_moreDetails = nullptr;
    HighlightedButton *m_shortSave = nullptr;
    HighlightedButton *m_longSave = nullptr;
    QCheckBox *m_premium = nullptr;
    CommonSingleSelectDropdown<QString> *m_gender = nullptr;
    CommonSingleSelectDropdown<QString> *m_profession = nullptr;
};
