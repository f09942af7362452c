/*
 * Shows one day's history as a title, a date toolbar, a block of rows and a pager. The view
 * fetches nothing and does not change its own page or date: clicks call the callbacks in the
 * params, and the owner answers with setState(), which runs rebuild(). That works out the page's
 * item range, asks rowsBuilder for a widget covering it and renews the page numbers. Because a
 * click can thus lead back into rebuild() while its button is still on the call stack, replaced
 * widgets are deleted later instead of at once.
 */
#include "widgets/history/common_history_view.h"

#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "widgets/app_icons.h"
#include "widgets/history/history_date_picker_dialog.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QColor kBrown(AppColors::brown);
const QColor kGrey600(0xFF757575);
const QString kDateFormat = QStringLiteral("dd-MMM-yy");

QToolButton *iconButton(AppIcons::Kind kind, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(AppIcons::icon(kind, kBrown));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 4px; }"
                                         "QToolButton:hover:enabled { background: #00f0ff; }"));
    return button;
}
} // namespace

// Creates each fixed widget once, without sizes. The final rebuild() sizes and fills them, so it
// must come after the last widget and layout exist.
CommonHistoryView::CommonHistoryView(CommonHistoryViewParams params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params))
{
    setObjectName(QStringLiteral("commonHistoryView"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);

    m_title = new QLabel(m_params.title, this);
    m_title->setObjectName(QStringLiteral("historyTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(0, 0, 0, 0);
    // The caller's widget becomes a child of this view. Without one, a blank takes the slot, and
    // applySizes() gives it 6% of the window's width.
    if (m_params.leading) {
        m_params.leading->setParent(this);
        toolbar->addWidget(m_params.leading);
    } else {
        m_leadingBlank = new QWidget(this);
        toolbar->addWidget(m_leadingBlank);
    }
    toolbar->addStretch(1);
    m_date = new QLabel(this);
    m_date->setObjectName(QStringLiteral("historyDate"));
    toolbar->addWidget(m_date);
    // The layout owns the spacer. The pointer is kept so that applySizes() can change its width,
    // and the same goes for the gap below the toolbar.
    m_dateGap = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    toolbar->addSpacerItem(m_dateGap);
    m_calendar = iconButton(AppIcons::Kind::Calendar, QStringLiteral("historyCalendar"), this);
    m_calendar->setToolTip(QStringLiteral("Select date"));
    m_refresh = iconButton(AppIcons::Kind::Refresh, QStringLiteral("historyRefresh"), this);
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    toolbar->addWidget(m_calendar);
    toolbar->addWidget(m_refresh);
    column->addLayout(toolbar);
    m_toolbarGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addSpacerItem(m_toolbarGap);

    m_rowsArea = new QWidget(this);
    m_rowsArea->setObjectName(QStringLiteral("historyRows"));
    m_rowsArea->setCursor(Qt::PointingHandCursor);
    m_rowsLayout = new QVBoxLayout(m_rowsArea);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rowsArea);

    m_pager = new QHBoxLayout;
    m_pager->setContentsMargins(0, 0, 0, 0);
    m_pager->addStretch(1);
    m_first = iconButton(AppIcons::Kind::FirstPage, QStringLiteral("historyFirstPage"), this);
    m_previous = iconButton(AppIcons::Kind::ChevronLeft, QStringLiteral("historyPreviousPage"), this);
    m_next = iconButton(AppIcons::Kind::ChevronRight, QStringLiteral("historyNextPage"), this);
    m_last = iconButton(AppIcons::Kind::LastPage, QStringLiteral("historyLastPage"), this);
    m_numbers = new QWidget(this);
    m_numbers->setObjectName(QStringLiteral("historyPageNumbers"));
    m_numbersLayout = new QHBoxLayout(m_numbers);
    m_numbersLayout->setContentsMargins(0, 0, 0, 0);
    m_numbersLayout->setSpacing(0);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget *w : {static_cast<QWidget *>(m_first), static_cast<QWidget *>(m_previous), m_numbers,
                       static_cast<QWidget *>(m_next), static_cast<QWidget *>(m_last)})
        m_pager->addWidget(w);
    m_pager->addStretch(1);
    column->addLayout(m_pager);
    column->addStretch(1);

    connect(m_calendar, &QToolButton::clicked, this, [this] { fireAndForget(pickDate(), QStringLiteral("history date picker")); });
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_params.onRefresh)
            m_params.onRefresh();
    });
    // Wraps a function that yields the page number, so the number is worked out at the click and
    // not when the button is connected. After setState() to page 4, "next" asks for 5.
    auto goTo = [this](auto pageOf) {
        return [this, pageOf] {
            if (m_params.onPageChanged)
                m_params.onPageChanged(pageOf());
        };
    };
    connect(m_first, &QToolButton::clicked, this, goTo([] { return 1; }));
    connect(m_previous, &QToolButton::clicked, this, goTo([this] { return m_params.currentPage - 1; }));
    // There is no range check here: rebuild() disables the button on the last page, and a disabled
    // button emits no click.
    connect(m_next, &QToolButton::clicked, this, goTo([this] { return m_params.currentPage + 1; }));
    connect(m_last, &QToolButton::clicked, this, goTo([this] { return pageCount(); }));

    rebuild();
}

CommonHistoryView::~CommonHistoryView() = default;

// Rounds up, so a part-filled page counts: 13 items at 6 a page give (13 + 5) / 6 = 3, and 12 give
// 17 / 6 = 2. A page size of zero or less becomes 6, which also avoids a division by zero;
// pageRange() must use the same fallback for the two to agree.
int CommonHistoryView::pageCount(int totalItems, int itemsPerPage)
{
    if (itemsPerPage <= 0)
        itemsPerPage = 6;
    if (totalItems <= 0)
        return 0;
    return (totalItems + itemsPerPage - 1) / itemsPerPage;
}

int CommonHistoryView::pageCount() const
{
    return pageCount(m_params.totalItems, m_params.itemsPerPage);
}

// Gives up to three consecutive pages around the current one. Of 10 pages, page 5 gives 4, 5, 6
// and page 1 gives 1, 2, 3. Page 10 would give 9 to 11, so the window moves back to 8, 9, 10. With
// no pages the list is empty.
QList<int> CommonHistoryView::getPageNumbersToShow(int pageCount, int currentPage)
{
    QList<int> pages;
    if (pageCount <= 3) {
        for (int page = 1; page <= pageCount; ++page)
            pages << page;
        return pages;
    }
    int start = std::max(1, currentPage - 1);
    int end = start + 2;
    if (end > pageCount) {
        end = pageCount;
        start = pageCount - 2;
    }
    for (int page = start; page <= end; ++page)
        pages << page;
    return pages;
}

// Returns zero-based indices with the end excluded. For 13 items at 6 a page, page 2 is {6, 12},
// page 3 is {12, 13} and page 4 is the empty {13, 13}. The end is worked out first because it is
// the upper bound for the start.
std::pair<int, int> CommonHistoryView::pageRange(int totalItems, int currentPage, int itemsPerPage)
{
    if (itemsPerPage <= 0)
        itemsPerPage = 6;
    const int total = std::max(0, totalItems);
    // A page past the end (the list shrank) or before the first gives an empty
    // range instead of one the screen would read out of bounds.
    const int end = std::clamp(currentPage * itemsPerPage, 0, total);
    const int start = std::clamp((currentPage - 1) * itemsPerPage, 0, end);
    return {start, end};
}

// Takes the owner's new state without calling onPageChanged or onDateSelected, so an owner may
// call it from those callbacks without a loop.
void CommonHistoryView::setState(const QDate &selectedDate, int totalItems, int currentPage)
{
    m_params.selectedDate = selectedDate;
    m_params.totalItems = totalItems;
    m_params.currentPage = currentPage;
    rebuild();
}

// Safe to repeat: sizes, date and button states are set afresh, and the numbers and rows are
// replaced.
void CommonHistoryView::rebuild()
{
    applySizes();
    const QSizeF window = Responsive::windowSize(this);
    const TextStyle dateStyle{kBrown, Responsive::f(4), 400};
    dateStyle.applyTo(m_date);
    const QString dateText = m_params.selectedDate.toString(kDateFormat);
    // The date may use a fifth of the window's width, 200 px of 1000, and is cut with an ellipsis
    // beyond that. An invalid date shows as empty text.
    m_date->setText(QFontMetrics(dateStyle.font()).elidedText(dateText, Qt::ElideRight, int(window.width() * 0.2)));

    const int pages = pageCount();
    const int page = m_params.currentPage;
    // With no items there are 0 pages, so on page 1 both pairs of buttons are disabled.
    m_first->setEnabled(page >= 2);
    m_previous->setEnabled(page >= 2);
    m_next->setEnabled(page < pages);
    m_last->setEnabled(page < pages);
    buildPaginationNumbers();

    // The old rows may be running the click that led here: delete them later.
    if (m_rows) {
        m_rowsLayout->removeWidget(m_rows);
        m_rows->hide();
        m_rows->deleteLater();
        m_rows = nullptr;
    }
    if (m_params.rowsBuilder) {
        const auto [start, end] = pageRange(m_params.totalItems, page, m_params.itemsPerPage);
        // The builder may return null, which leaves the area empty. A returned widget is moved
        // under the rows area, and show() is needed because setParent() hides a widget.
        if (QWidget *rows = m_params.rowsBuilder(start, end)) {
            rows->setParent(m_rowsArea);
            m_rowsLayout->addWidget(rows);
            rows->show();
            m_rows = rows;
        }
    }
}

void CommonHistoryView::buildPaginationNumbers()
{
    // One of these buttons may have sent the click that led here through onPageChanged and
    // setState(), so it must outlive this call. Hiding it removes it from view at once.
    for (QToolButton *button : std::as_const(m_numberButtons)) {
        m_numbersLayout->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    m_numberButtons.clear();
    if (m_plainPage) {
        m_numbersLayout->removeWidget(m_plainPage);
        m_plainPage->deleteLater();
        m_plainPage = nullptr;
    }

    const int pages = pageCount();
    const int current = m_params.currentPage;
    // With one page or none there is nothing to choose, so the current number is a plain label
    // instead of a button.
    if (pages <= 1) {
        m_plainPage = new QLabel(QString::number(current), m_numbers);
        m_plainPage->setObjectName(QStringLiteral("historyPlainPage"));
        TextStyle{kBrown, Responsive::f(4), 700}.applyTo(m_plainPage);
        m_numbersLayout->addWidget(m_plainPage);
        return;
    }
    const int spacing = qRound(Responsive::windowSize(this).width() * 0.004);
    for (int number : getPageNumbersToShow(pages, current)) {
        auto *button = new QToolButton(m_numbers);
        button->setObjectName(QStringLiteral("historyPage%1").arg(number));
        button->setText(QString::number(number));
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        const bool isCurrent = number == current;
        const TextStyle style = isCurrent ? TextStyle{Qt::black, Responsive::f(7), 700}
                                          : TextStyle{kGrey600, Responsive::f(4), 400};
        button->setFont(style.font());
        button->setProperty("isCurrentPage", isCurrent);
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px %1px; color: %2; }")
                                  .arg(spacing)
                                  .arg(Styles::cssColor(style.color)));
        // The number is captured by value, so each button keeps its own page. The current page's
        // button reports its click too.
        connect(button, &QToolButton::clicked, this, [this, number] {
            if (m_params.onPageChanged)
                m_params.onPageChanged(number);
        });
        m_numbersLayout->addWidget(button);
        m_numberButtons << button;
    }
}

// Derives each size from the window, so it can run again at any time. Both rebuild() and
// showEvent() call it.
void CommonHistoryView::applySizes()
{
    const QSizeF window = Responsive::windowSize(this);
    const double w = window.width();
    const double h = window.height();
    layout()->setContentsMargins(qRound(0.015 * w), qRound(0.01 * h), qRound(0.01 * w), 0);
    TextStyle{kBrown, Responsive::f(7), 700}.applyTo(m_title);
    if (m_leadingBlank)
        m_leadingBlank->setFixedWidth(qRound(0.06 * w));

    m_dateGap->changeSize(qRound(0.005 * w), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_toolbarGap->changeSize(0, qRound(0.04 * h), QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Changing a spacer's size does not tell the layout, so it has to be invalidated for the new
    // gaps to take effect.
    layout()->invalidate();

    // In a 1000 by 600 window the padding is round(3.2) = 3 and the side 24, which leaves an 18 px
    // icon. Small windows stop at 8 px.
    const int padding = qRound(0.002 * (w + h));
    const int side = qRound(0.015 * (w + h));
    for (QToolButton *button : {m_calendar, m_refresh}) {
        button->setMinimumSize(side, side);
        const int icon = std::max(8, side - 2 * padding);
        button->setIconSize(QSize(icon, icon));
    }
    for (QToolButton *button : {m_first, m_previous, m_next, m_last}) {
        const int icon = std::max(12, int(Responsive::f(7)));
        button->setIconSize(QSize(icon, icon));
    }
    const int gap = qRound(0.01 * w);
    m_pager->setSpacing(gap);
    // The fixed height, 414 px of 600, keeps the pager in place when the last page has fewer rows.
    m_rowsArea->setFixedHeight(qRound(0.69 * h));
}

// The window may have another size than at the last rebuild(), so sizes are measured again before
// showing. The rows are not rebuilt.
void CommonHistoryView::showEvent(QShowEvent *event)
{
    applySizes();
    QWidget::showEvent(event);
}

QCoro::Task<void> CommonHistoryView::pickDate()
{
    // A second click while the picker is open does nothing.
    if (m_picker)
        co_return;
    QPointer<CommonHistoryView> self(this);
    QPointer<HistoryDatePickerDialog> dialog = new HistoryDatePickerDialog(m_params.selectedDate, this);
    m_picker = dialog;
    const std::optional<int> result = co_await awaitDialog(dialog);
    // The view or the dialog may have been destroyed while waiting, and both are used below.
    if (!self || !dialog)
        co_return;
    const QDate picked = dialog->selectedDate();
    dialog->deleteLater();
    // Cleared before the callback runs, so the owner's handler finds no picker open and a new one
    // can be started. The chosen date appears in the view once the owner passes it to setState().
    m_picker = nullptr;
    if (result && *result == QDialog::Accepted && picked.isValid() && m_params.onDateSelected)
        m_params.onDateSelected(picked);
}

HistoryDatePickerDialog *CommonHistoryView::datePicker() const
{
    return m_picker;
}
