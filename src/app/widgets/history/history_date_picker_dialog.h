#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;

// Picks one day from 1 January 2000 to today. Not WA_DeleteOnClose: the
// caller awaits it and deletes it.
class HistoryDatePickerDialog : public QDialog {
    Q_OBJECT
public:
    static QDate firstDate() { return QDate(2000, 1, 1); }

    explicit HistoryDatePickerDialog(const QDate &initial, QWidget *parent = nullptr);

    QDate selectedDate() const;
    QCalendarWidget *calendar() const { return m_calendar; }

private:
    QCalendarWidget *m_calendar = nullptr;
};
