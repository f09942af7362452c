#pragma once

#include "core/models/doctor.h"
#include "core/network/http_response.h"
#include "widgets/dialogs/common_popup_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

class QToolButton;
class HighlightedButton;
class DoctorFormField;

// Registers a new doctor or edits the doctor of a bill. A new doctor starts
// with the short form (names and registration number); "Add More Details"
// or edit mode shows the long form. The form is checked only when a save is
// asked for; a save sends the trimmed record through the registered save
// service, hands it to onSaved, confirms in a green snack bar and closes; a
// failure shows a red snack bar and keeps what was typed. Escape or the close
// icon close it without saving.
class ManageDoctor : public CommonPopupDialog {
    Q_OBJECT
public:
    // In the order of the record's fields.
    enum class Field {
        RegistrationNumber,
        FirstName,
        LastName,
        ContactNumber,
        Email,
        Address,
        City,
        PinCode,
        Specialty,
        Qualification,
        Commission,
    };
    static constexpr int kFieldCount = 11;

    using OnSaved = std::function<void(Doctor doctor)>;
    // Sends a record; the reply whatever its status, nothing when none came.
    using SaveService = std::function<QCoro::Task<std::optional<HttpResponse>>(Doctor doctor, QWidget *context)>;
    // The doctor register's request, supplied by the root at start.
    static void setSaveService(SaveService service);
    static SaveService saveService();

    // doctor present: edit mode. The initial names are used only without one.
    ManageDoctor(std::optional<Doctor> doctor, const QString &initialFirstName, const QString &initialLastName,
                 OnSaved onSaved, QWidget *context = nullptr);

    // Opens the dialog over the context's window and returns at once; it is
    // deleted after it closes. The opener learns of a save through onSaved.
    static QPointer<ManageDoctor> showDialog(QWidget *context, std::optional<Doctor> doctor,
                                             QString initialFirstName, QString initialLastName, OnSaved onSaved);

    // Validates and saves unless a save is under way.
    QCoro::Task<void> save();

    bool isEditing() const { return m_editing; }
    bool isLongForm() const { return m_longForm; }
    bool isSaving() const { return m_saving; }
    void showMoreDetails();

    // The input of a field (a QLineEdit, or a QPlainTextEdit for the address).
    QWidget *editor(Field field) const;
    QString text(Field field) const;
    QString label(Field field) const;
    // The message under a field; empty when it passed.
    QString errorText(Field field) const;
    bool isFieldShown(Field field) const;

    // The save button of the form shown now.
    HighlightedButton *saveButton() const;
    HighlightedButton *shortSaveButton() const { return m_shortSave; }
    HighlightedButton *longSaveButton() const { return m_longSave; }
    QToolButton *moreDetailsButton() const { return m_moreDetails; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool validate();
    // The record the inputs make now, each text trimmed.
    Doctor doctorFromInputs() const;
    void setSaving(bool saving);
    DoctorFormField *field(Field field) const { return m_fields.at(static_cast<int>(field)); }

    bool m_editing = false;
    bool m_longForm = false;
    bool m_saving = false;
    OnSaved m_onSaved;
    QList<DoctorFormField *> m_fields;
    QWidget *m_shortRow = nullptr;
    QWidget *m_longSection = nullptr;
    QToolButton *m_moreDetails = nullptr;
    HighlightedButton *m_shortSave = nullptr;
    HighlightedButton *m_longSave = nullptr;
};
