#pragma once

#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <optional>

class QDateEdit;

// The date picker of date fields: typed entry first (dd/MM/yyyy), with a
// calendar to pick from, limited to a range of days.
class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    DatePickerDialog(QWidget *parent, const QDate &firstDate, const QDate &finalDate);
    QDateEdit *dateEdit() const { return m_edit; }
    QDate selectedDate() const;

private:
    QDateEdit *m_edit = nullptr;
};

// Opens the picker over the context. The picked day as "5-3-2025", or nothing
// when the clerk cancels. Focus goes back to restoreFocus afterwards either way.
QCoro::Task<std::optional<QString>> getSelectedDate(QWidget *context, std::optional<QDate> finalDate = std::nullopt,
                                                    std::optional<QDate> firstDate = std::nullopt,
                                                    QWidget *restoreFocus = nullptr);
