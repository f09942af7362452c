#include "widgets/menus/column_options_modal.h"

#include "widgets/app_icons.h"
#include "widgets/styles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
const QColor kBlue(0xFF2196F3);
const QColor kRed(AppColors::red);
const QColor kGrey700(0xFF616161);
constexpr int kSectionGap = 12;
// Room for a value beside its check box inside the 200-wide panel.
constexpr int kFilterTextRoom = 140;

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
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    std::function<void()> m_onClick;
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
            const QColor color = current ? kBlue : (option.state == SortState::none ? kRed : kGrey700);
            const SortState state = option.state;
            auto *row = new SortOptionRow(option.icon, option.text, color, current, [this, state] { chooseSort(state); },
                                          this);
            m_sortRows.insert(int(state), row);
            m_sortLabels << option.text;
            column->addWidget(row);
        }
        column->addSpacing(kSectionGap);
    }

    if (m_params.showFilter && m_params.filterOptions) {
        m_filterHeading = heading(QStringLiteral("Filter"), this);
        column->addWidget(m_filterHeading);
        for (const QString &value : m_params.initialSelection)
            if (!m_ticked.contains(value))
                m_ticked << value;

        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("filterList"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget(scroll);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const QString &value : *m_params.filterOptions) {
            auto *box = new QCheckBox(list);
            box->setStyleSheet(QStringLiteral("QCheckBox { font-size: 14px; }"));
            box->setProperty("filterValue", value);
            box->setToolTip(value);
            // One line, cut with an ellipsis.
            box->setText(box->fontMetrics().elidedText(value, Qt::ElideRight, kFilterTextRoom));
            box->setChecked(m_ticked.contains(value));
            connect(box, &QCheckBox::toggled, this, [this, value](bool on) { setTicked(value, on); });
            m_boxes << box;
            rows->addWidget(box);
        }
        rows->addStretch(1);
        scroll->setWidget(list);
        scroll->setMaximumHeight(100);
        const int wanted = list->sizeHint().height();
        scroll->setFixedHeight(qMin(100, qMax(0, wanted)));
        column->addWidget(scroll);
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

void ColumnOptionsModal::chooseSort(SortState state)
{
    if (m_closed)
        return;
    QPointer<ColumnOptionsModal> self(this);
    if (m_params.onSort)
        m_params.onSort(state);
    if (self)
        close();
}

void ColumnOptionsModal::setTicked(const QString &value, bool ticked)
{
    if (ticked && !m_ticked.contains(value))
        m_ticked << value;
    else if (!ticked)
        m_ticked.removeAll(value);
    for (QCheckBox *box : std::as_const(m_boxes)) {
        if (box->property("filterValue").toString() == value && box->isChecked() != ticked) {
            const QSignalBlocker block(box);
            box->setChecked(ticked);
        }
    }
    updateFilterButtons();
}

void ColumnOptionsModal::clearTicked()
{
    m_ticked.clear();
    for (QCheckBox *box : std::as_const(m_boxes)) {
        const QSignalBlocker block(box);
        box->setChecked(false);
    }
    updateFilterButtons();
}

void ColumnOptionsModal::apply()
{
    if (m_closed || m_ticked.isEmpty())
        return;
    QPointer<ColumnOptionsModal> self(this);
    if (m_params.onFilterApply)
        m_params.onFilterApply(QStringList(m_ticked));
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

void ColumnOptionsModal::updateFilterButtons()
{
    if (m_filterButtons)
        m_filterButtons->setVisible(!m_ticked.isEmpty());
    Q_EMIT contentResized();
}

void ColumnOptionsModal::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_params.onClose)
        m_params.onClose();
}
