#pragma once

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class RegisterSupplierTextField;
class SupplierEditController;
class SingleSelectDropdownBase;
struct SupplierFormFields;

// The supplier form inside RegisterSupplierPopup: the inputs of PurchaseViewModel's supplier
// form fields, the duplicate look-ups through SupplierEditController, and the save.
class RegisterSupplierBody : public QWidget {
    Q_OBJECT
public:
    RegisterSupplierBody(QWidget *popupContext, bool isUpdate, QString supplierID,
                         std::function<void()> onRegistered, QWidget *parent = nullptr);
    ~RegisterSupplierBody() override;

    // Brings the inputs up to date from the fields and the controller's state.
    void buildView();

    // The button's action.
    void handleSubmit();
    // Validates, sends and writes back; true when the supplier was stored.
    QCoro::Task<bool> registerSupplierFun();

    // The field names of fieldRow(): "gst", "name", "unitNo", "street", "locality", "area",
    // "city", "pin", "contact", "email", "category", "cin", "pan", "dl20", "dl21",
    // "bankAccName", "bankAccNumber", "bankName", "bankBranch", "bankIFSC", "credit",
    // "pocContact", "pocName", "notes".
    RegisterSupplierTextField *fieldRow(const QString &name) const { return m_fields.value(name); }
    SingleSelectDropdownBase *choice(const QString &name) const { return m_choices.value(name); }
    QWidget *categoryChoice() const { return m_categoryChoice; }
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *advancedButton() const { return m_advanced; }
    QLabel *registeredToLabel() const { return m_registeredTo; }

Q_SIGNALS:
    // The save succeeded: the popup closes with the result true.
    void registered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using TextField = QString SupplierFormFields::*;
    RegisterSupplierTextField *addText(QWidget *row, const QString &name, const QString &label, const QString &hint,
                                       TextField field, bool entityLevel, std::function<QString(const QString &)> rule);
    void addChoice(QWidget *row, const QString &name, const QString &label, const QStringList &items,
                   TextField field, bool entityLevel);
    void writeBack(const QJsonObject &reply);
    // A "Specific Date" credit period: the day comes from the date picker.
    QCoro::Task<void> pickCreditDate();

    QPointer<QWidget> m_popup;
    bool m_isUpdate;
    QString m_supplierID;
    std::function<void()> m_onRegistered;
    QPointer<SupplierEditController> m_ctrl;
    QHash<QString, RegisterSupplierTextField *> m_fields;
    QHash<QString, TextField> m_fieldOf;
    QHash<QString, SingleSelectDropdownBase *> m_choices;
    QWidget *m_categoryChoice = nullptr;
    QHash<QString, QWidget *> m_rows;
    QLabel *m_registeredTo = nullptr;
    QLabel *m_bankHeading = nullptr;
    QLabel *m_gstBusy = nullptr;
    QPushButton *m_advanced = nullptr;
    QWidget *m_advancedSection = nullptr;
    QPushButton *m_submit = nullptr;
    bool m_building = false;
};
