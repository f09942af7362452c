/*
 * Builds a column's menu from one set of parameters and turns the user's choices into callbacks.
 * The constructor lays out the offered sections once; later only the filter list and its buttons
 * change. Typing in the search field narrows that list when there is one, and ticks live in the
 * filter model, whose tickedChanged signal shows or hides Apply and Clear. A sort choice, Apply or
 * Enter in the search field runs its callback and then close, which reports onClose a single time
 * by way of the shared m_closed flag.
 */
#include "widgets/menus/column_options_modal.h"

#include "widgets/app_icons.h"
#include "widgets/styles.h"

#include "widgets/menus/filter_values_model.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
const QColor kBlue(0xFF2196F3);
const QColor kRed(AppColors::red);
const QColor kGrey700(0xFF616161);
constexpr int kSectionGap = 12;
constexpr int kFilterListHeight = 100;

// A clickable row of an icon, a gap of 8 and a label; blue and bold with a
// check mark when it is the current choice.
class SortOptionRow : public QWidget {
public:
    SortOptionRow(AppIcons::Kind icon, const QString &text, const QColor &color, bool current,
                  std::function<void()> onClick, QWidget *parent)
        : QWidget(parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        setProperty("current", current);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(8);
        auto *iconLabel = new QLabel(this);
        iconLabel->setPixmap(AppIcons::pixmap(icon, 16, color, devicePixelRatioF()));
        row->addWidget(iconLabel);
        auto *label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("sortOptionLabel"));
        TextStyle{color, 14, current ? 700 : 400}.applyTo(label);
        row->addWidget(label, 1);
        if (current) {
            auto *check = new QLabel(this);
            check->setObjectName(QStringLiteral("sortOptionCheck"));
            check->setPixmap(AppIcons::pixmap(AppIcons::Kind::Check, 16, kBlue, devicePixelRatioF()));
            row->addWidget(check);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }
    // A plain QWidget ignores presses, and the release would then go to the parent that took the
    // press; accepting it makes this row receive its own release.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    std::function<void()> m_onClick;
};

// A click anywhere on a row toggles it, as on a check box with its label;
// so do Space and Select on the current row.
class CheckRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Returning true tells the view that the event is used up, so Space doesn't also change the
    // selection. Presses and other events return false and keep their normal effect, such as
    // making the row current.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
                return false;
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return false;
            break;
        }
        default:
            return false;
        }
        // The new state is the opposite of what the model holds now. A value listed twice flips in
        // both rows at once, since the model ticks the value and not the row.
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}
} // namespace

ColumnOptionsModal::ColumnOptionsModal(ColumnOptionsModalParams params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params))
{
    setObjectName(QStringLiteral("columnOptionsModal"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (m_params.showSearch) {
        column->addWidget(heading(QStringLiteral("Search"), this));
        m_search = new QLineEdit(this);
        m_search->setObjectName(QStringLiteral("columnSearchField"));
        m_search->setPlaceholderText(QStringLiteral("Search..."));
        m_search->addAction(AppIcons::icon(AppIcons::Kind::Search, QColor(0xFF757575)), QLineEdit::LeadingPosition);
        m_search->setStyleSheet(
            QStringLiteral("QLineEdit { font-size: 14px; border: 1px solid #9e9e9e; border-radius: 6px; padding: 2px 4px; }"
                           "QLineEdit:focus { border: 2px solid #2196f3; }"));
        connect(m_search, &QLineEdit::returnPressed, this, &ColumnOptionsModal::submitSearch);
        column->addSpacing(4);
        column->addWidget(m_search);
        column->addSpacing(kSectionGap);
    }

    if (m_params.showSort) {
        column->addWidget(heading(QStringLiteral("Sort"), this));
        struct Option {
            SortState state;
            AppIcons::Kind icon;
            QString text;
        };
        QList<Option> options;
        if (m_params.currentSortState != SortState::none)
            options << Option{SortState::none, AppIcons::Kind::Close, QStringLiteral("Clear Sorting")};
        options << Option{SortState::ascending, AppIcons::Kind::ArrowUpward, QStringLiteral("Sort A-Z")}
                << Option{SortState::descending, AppIcons::Kind::ArrowDownward, QStringLiteral("Sort Z-A")};
        for (const Option &option : options) {
            const bool current = option.state == m_params.currentSortState;
            // For a descending column this gives a red Clear Sorting, a grey Sort A-Z and a blue
            // Sort Z-A with the check mark.
            const QColor color = current ? kBlue : (option.state == SortState::none ? kRed : kGrey700);
            // Copied because the click comes after the options list of this constructor is gone.
            const SortState state = option.state;
            auto *row = new SortOptionRow(option.icon, option.text, color, current, [this, state] { chooseSort(state); },
                                          this);
            m_sortRows.insert(int(state), row);
            m_sortLabels << option.text;
            column->addWidget(row);
        }
        column->addSpacing(kSectionGap);
    }

    // An empty list of options still makes the section, with a list of height 0; only a missing
    // list or showFilter being false leaves it out. The filter members then stay null, and the
    // methods below test for that.
    if (m_params.showFilter && m_params.filterOptions) {
        m_filterHeading = heading(QStringLiteral("Filter"), this);
        column->addWidget(m_filterHeading);
        m_model = new FilterValuesModel(*m_params.filterOptions, this);
        // Ticked before the signal is connected, as the buttons don't exist yet; the call to
        // updateFilterButtons at the end of this section covers these ticks. The order of
        // initialSelection becomes the tick order, so these values come ahead of later ones in
        // tickedValues.
        for (const QString &value : std::as_const(m_params.initialSelection))
            m_model->setTicked(value, true);
        connect(m_model, &FilterValuesModel::tickedChanged, this, &ColumnOptionsModal::updateFilterButtons);

        m_list = new QListView(this);
        m_list->setObjectName(QStringLiteral("filterList"));
        // Every row is one line of the same height: the view then lays out
        // thousands of values without measuring each. Set before the model,
        // or the first layout measures them all.
        m_list->setUniformItemSizes(true);
        // The view doesn't take ownership of a delegate, so the list is made its parent.
        m_list->setItemDelegate(new CheckRowDelegate(m_list));
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_list->setTextElideMode(Qt::ElideRight);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        // This keeps editors from opening but doesn't stop toggling: the view still hands clicks
        // and keys to the delegate's editorEvent.
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QFont font = m_list->font();
        font.setPixelSize(14);
        m_list->setFont(font);
        // The rows sit on the menu's own background, like check boxes would.
        m_list->viewport()->setAutoFillBackground(false);
        m_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_list->setModel(m_model);
        column->addWidget(m_list);
        // Comes after the font, delegate and model are set, since the row height is measured from
        // them.
        fitFilterList();
        if (m_search) {
            // The model is narrowed first, so the height is worked out from the rows that remain.
            // Ticks on rows that disappear are kept and still go out with apply.
            connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
                m_model->setFilterText(text);
                fitFilterList();
                Q_EMIT contentResized();
            });
        }
        column->addSpacing(8);

        m_filterButtons = new QWidget(this);
        auto *buttons = new QHBoxLayout(m_filterButtons);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(8);
        m_apply = new QPushButton(QStringLiteral("Apply"), m_filterButtons);
        m_apply->setObjectName(QStringLiteral("filterApply"));
        m_apply->setStyleSheet(QStringLiteral("QPushButton { font-size: 12px; background: #2196f3; color: white;"
                                              " border: none; border-radius: 4px; padding: 5px; }"));
        m_clear = new QPushButton(QStringLiteral("Clear"), m_filterButtons);
        m_clear->setObjectName(QStringLiteral("filterClear"));
        m_clear->setStyleSheet(QStringLiteral("QPushButton { font-size: 12px; background: white; color: #2196f3;"
                                              " border: 1px solid #9e9e9e; border-radius: 4px; padding: 5px; }"));
        buttons->addWidget(m_apply, 1);
        buttons->addWidget(m_clear, 1);
        connect(m_apply, &QPushButton::clicked, this, &ColumnOptionsModal::apply);
        connect(m_clear, &QPushButton::clicked, this, &ColumnOptionsModal::clearTicked);
        column->addWidget(m_filterButtons);
        // Sets the starting state: with nothing ticked, the buttons are hidden before the menu is
        // first shown. Nothing can be connected to contentResized yet, so the signal reaches no
        // one here.
        updateFilterButtons();
    }
    column->addStretch(1);
}

QWidget *ColumnOptionsModal::sortOption(SortState state) const
{
    return m_sortRows.value(int(state), nullptr);
}

QStringList ColumnOptionsModal::sortOptionLabels() const
{
    return m_sortLabels;
}

// Like apply and submitSearch, ignored once the menu has closed. The callback runs before close,
// so the caller has the choice by the time onClose arrives.
void ColumnOptionsModal::chooseSort(SortState state)
{
    if (m_closed)
        return;
    // The callback may delete this menu; the guarded pointer then turns null, and close is
    // skipped.
    QPointer<ColumnOptionsModal> self(this);
    if (m_params.onSort)
        m_params.onSort(state);
    if (self)
        close();
}

QStringList ColumnOptionsModal::tickedValues() const
{
    return m_model ? m_model->tickedValues() : QStringList();
}

void ColumnOptionsModal::setTicked(const QString &value, bool ticked)
{
    if (m_model)
        m_model->setTicked(value, ticked);
}

// Only unticks: no callback runs and the menu stays open. The buttons vanish through
// tickedChanged.
void ColumnOptionsModal::clearTicked()
{
    if (m_model)
        m_model->clearTicked();
}

// Does nothing while no value is ticked, so onFilterApply never receives an empty list from here.
void ColumnOptionsModal::apply()
{
    if (m_closed || !m_model || !m_model->hasTicked())
        return;
    QPointer<ColumnOptionsModal> self(this);
    if (m_params.onFilterApply)
        m_params.onFilterApply(m_model->tickedValues());
    if (self)
        close();
}

void ColumnOptionsModal::submitSearch()
{
    if (m_closed || !m_search)
        return;
    QPointer<ColumnOptionsModal> self(this);
    if (m_params.onSearch)
        m_params.onSearch(m_search->text());
    if (self)
        close();
}

// Runs on each change of ticks, but acts only when the first value is ticked or the last one
// unticked. It asks isVisibleTo because isVisible would be false for as long as the menu itself
// isn't on screen, whatever the buttons' own state.
void ColumnOptionsModal::updateFilterButtons()
{
    if (!m_filterButtons)
        return;
    const bool shown = m_model && m_model->hasTicked();
    // Only the buttons coming or going changes the menu's size.
    if (m_filterButtons->isVisibleTo(this) == shown)
        return;
    m_filterButtons->setVisible(shown);
    Q_EMIT contentResized();
}

void ColumnOptionsModal::fitFilterList()
{
    // As tall as its rows, at most 100; it scrolls beyond that.
    const int rows = m_model->rowCount();
    // With rows 20 high, three values give a list of 60, while eight would need 160 and get 100.
    // Without rows there is nothing to measure, and the height is 0.
    const int rowHeight = rows > 0 ? m_list->sizeHintForRow(0) : 0;
    m_list->setFixedHeight(qMin(kFilterListHeight, rows * rowHeight));
}

// Hides QWidget::close and removes nothing from the screen itself: it only reports to onClose and
// leaves taking the menu away to the receiver.
void ColumnOptionsModal::close()
{
    if (m_closed)
        return;
    // Set before the callback, so a call that comes back in from onClose returns at once.
    m_closed = true;
    if (m_params.onClose)
        m_params.onClose();
}
