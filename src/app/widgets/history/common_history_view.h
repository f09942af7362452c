#pragma once

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <utility>

class QLabel;
class QSpacerItem;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;
class HistoryDatePickerDialog;

// What the screen gives the history panel; the panel keeps no state of its own.
struct CommonHistoryViewParams {
    QString title;
    QWidget *leading = nullptr; // taken over; none: a blank 6% of the window wide
    QDate selectedDate;
    std::function<void()> onRefresh;
    std::function<void(const QDate &)> onDateSelected;
    // Builds the rows of records [start, end) of the screen's own list.
    std::function<QWidget *(int start, int end)> rowsBuilder;
    int itemsPerPage = 6;
    int totalItems = 0;
    int currentPage = 1; // counted from 1
    std::function<void(int)> onPageChanged;
};

// The history panel beside a working screen: title, the day shown with a
// calendar and a refresh button, the rows of the current page and a pager.
// It never changes its own page or day: it reports clicks and the screen
// calls setState with the new values.
class CommonHistoryView : public QWidget {
    Q_OBJECT
public:
    explicit CommonHistoryView(CommonHistoryViewParams params, QWidget *parent = nullptr);
    ~CommonHistoryView() override;

    // The screen's new day, record count and page; rebuilds the view.
    void setState(const QDate &selectedDate, int totalItems, int currentPage);
    // Rebuilds with the current values (the screen's rows changed).
    void rebuild();

    QDate selectedDate() const { return m_params.selectedDate; }
    int totalItems() const { return m_params.totalItems; }
    int currentPage() const { return m_params.currentPage; }
    int pageCount() const;

    // Page count: records ÷ per page, rounded up; 0 without records.
    static int pageCount(int totalItems, int itemsPerPage);
    // The three (or fewer) page numbers the pager offers around the current page.
    static QList<int> getPageNumbersToShow(int pageCount, int currentPage);
    // Records [start, end) of a page; never a reversed or negative range.
    static std::pair<int, int> pageRange(int totalItems, int currentPage, int itemsPerPage);

    QLabel *titleLabel() const { return m_title; }
    QLabel *dateLabel() const { return m_date; }
    QToolButton *calendarButton() const { return m_calendar; }
    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *firstPageButton() const { return m_first; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *lastPageButton() const { return m_last; }
    // Clickable page numbers; empty when only the plain current number shows.
    QList<QToolButton *> pageNumberButtons() const { return m_numberButtons; }
    QLabel *plainPageLabel() const { return m_plainPage; }
    QWidget *rowsArea() const { return m_rowsArea; }
    QWidget *rowsWidget() const { return m_rows; }
    // The open date picker, if any.
    HistoryDatePickerDialog *datePicker() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildPaginationNumbers();
    void applySizes();
    QCoro::Task<void> pickDate();

    CommonHistoryViewParams m_params;
    QLabel *m_title = nullptr;
    QWidget *m_leadingBlank = nullptr;
    QLabel *m_date = nullptr;
    QSpacerItem *m_dateGap = nullptr;
    QSpacerItem *m_toolbarGap = nullptr;
    QToolButton *m_calendar = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_rowsArea = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QPointer<QWidget> m_rows;
    QHBoxLayout *m_pager = nullptr;
    QWidget *m_numbers = nullptr;
    QHBoxLayout *m_numbersLayout = nullptr;
    QToolButton *m_first = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_last = nullptr;
    QList<QToolButton *> m_numberButtons;
    QLabel *m_plainPage = nullptr;
    QPointer<HistoryDatePickerDialog> m_picker;
};
