/*
 * Builds a modal date dialog and wraps it in a coroutine that turns its outcome into text.
 * getSelectedDate fills in missing bounds, creates the dialog, suspends until it finishes, reads
 * the date while the dialog still exists, then schedules its deletion and returns focus. The
 * dialog and the focus target are both held by QPointer, because either may be destroyed while the
 * coroutine is suspended.
 */
#include "widgets/dates/date_picker_dialog.h"

#include "core/calculations/date_selection.h"
#include "core/utils/dialog_await.h"
#include "widgets/focus_helper.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

DatePickerDialog::DatePickerDialog(QWidget *parent, const QDate &firstDate, const QDate &finalDate) : QDialog(parent)
{
    setObjectName(QStringLiteral("DatePickerDialog"));
    setWindowTitle(QStringLiteral("Select date"));
    setModal(true);
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    setLocale(british);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter Date"), this));
    m_edit = new QDateEdit(this);
    m_edit->setObjectName(QStringLiteral("dateEdit"));
    m_edit->setLocale(british);
    m_edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_edit->setCalendarPopup(true);
    // The range goes in first, so the initial date is held against these bounds and not the
    // editor's defaults.
    m_edit->setDateRange(firstDate, finalDate);
    m_edit->setDate(DateSelection::initialDate(firstDate, finalDate));
    layout->addWidget(m_edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_edit->setFocus();
}

QDate DatePickerDialog::selectedDate() const
{
    return m_edit->date();
}

QCoro::Task<std::optional<QString>> getSelectedDate(QWidget *context, std::optional<QDate> finalDate,
                                                    std::optional<QDate> firstDate, QWidget *restoreFocus)
{
    QPointer<QWidget> focusBack(restoreFocus);
    const QDate first = firstDate.value_or(DateSelection::defaultFirstDate());
    const QDate last = finalDate.value_or(DateSelection::defaultFinalDate());
    QPointer<DatePickerDialog> dialog = new DatePickerDialog(context, first, last);
    const std::optional<int> code = co_await awaitDialog(dialog);
    std::optional<QString> result;
    // Reading needs a live dialog and an Accepted code; a cancel, or a dialog destroyed during the
    // wait, leaves the result empty.
    if (dialog && code && *code == QDialog::Accepted)
        result = DateSelection::pickedDateText(dialog->selectedDate());
    if (dialog)
        dialog->deleteLater();
    if (focusBack)
        FocusHelper::requestFocusSafely(focusBack);
    co_return result;
}
