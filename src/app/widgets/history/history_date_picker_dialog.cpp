/*
 * Wraps a calendar in a modal dialog that closes through accept or reject. The constructor limits
 * the range and the starting day; afterwards the calendar alone holds the choice, and selectedDate
 * reads it from there.
 */
#include "widgets/history/history_date_picker_dialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

HistoryDatePickerDialog::HistoryDatePickerDialog(const QDate &initial, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("historyDatePicker"));
    setWindowTitle(QStringLiteral("Select date"));
    setModal(true);
    auto *column = new QVBoxLayout(this);
    m_calendar = new QCalendarWidget(this);
    const QDate today = QDate::currentDate();
    m_calendar->setDateRange(firstDate(), today);
    QDate start = initial.isValid() ? initial : today;
    // An invalid day has already become today; a valid one outside the range moves to the nearest
    // end, so 31 December 1999 starts at 1 January 2000.
    start = qBound(firstDate(), start, today);
    m_calendar->setSelectedDate(start);
    m_calendar->setGridVisible(true);
    column->addWidget(m_calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter or a double click on a day picks it.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    m_calendar->setFocus();
}

QDate HistoryDatePickerDialog::selectedDate() const
{
    // Cancelling does not reset the calendar, so the dialog's result must be checked before this
    // day is used.
    return m_calendar->selectedDate();
}
