/*
 * Lets the user pick one supplier name from a list, in two modes that share one card. In Apply
 * mode the button calls the target's filter while the dialog is still open; in Select mode it
 * stores the name, which select returns after the close. The search box offers matches from
 * optionsFor and reports a pick into m_picked, and editing the field afterwards clears it. What
 * the button passes on is that pick and not the typed text, so typing alone counts as no supplier.
 */
#include "inventory/by_expiry/views/supplier_filter_dialog.h"

#include "core/utils/dialog_await.h"
#include "widgets/dialogs/dialog_card.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/focus_helper.h"
#include "widgets/rounded_frame.h"
#include "widgets/search/common_search.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace InventoryByExpiry {

namespace {
constexpr int kFieldWidth = 300;
}

// The target supplies both the names to offer and, kept as a whole, the filter that press calls.
SupplierFilterDialog::SupplierFilterDialog(SupplierFilterTarget target, QWidget *context)
    : SupplierFilterDialog(Mode::Apply, target.supplierFilterSuggestions, target, context)
{
}

// A missing list is treated as an empty one: the dialog still opens but has no names to offer.
SupplierFilterDialog::SupplierFilterDialog(std::optional<QStringList> names, QWidget *context)
    : SupplierFilterDialog(Mode::Select, names.value_or(QStringList()), {}, context)
{
}

SupplierFilterDialog::SupplierFilterDialog(Mode mode, QStringList options, SupplierFilterTarget target,
                                           QWidget *context)
    : OverlayDialog(context), m_mode(mode), m_options(std::move(options)), m_target(std::move(target))
{
    DialogCard frame = DialogCard::raised(QStringLiteral("supplierFilterCard"), Qt::white, 12,
                                          QMargins(20, 16, 20, 20), 16);
    RoundedFrame *card = frame.card;
    QVBoxLayout *column = frame.column;
    auto *title = new QLabel(QStringLiteral("Select a supplier to filter"));
    title->setObjectName(QStringLiteral("supplierFilterTitle"));
    title->setWordWrap(true);
    TextStyle{Qt::black, 18, 700}.applyTo(title);
    // Caps the wrapped title at two lines plus 4 pixels; a line spacing of 22 gives 48.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    m_close = frame.addClosableTitle(title, QStringLiteral("supplierFilterClose"));
    connect(m_close, &QToolButton::clicked, this, [this] { reject(); });

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // The callbacks given to the search box and the button go through this guarded pointer, so one
    // that runs after the dialog is destroyed does nothing.
    QPointer<SupplierFilterDialog> self(this);
    // Taken from the member because the options parameter has already been moved from. The search
    // callback keeps its own copy of the list.
    const QStringList names = m_options;
    auto *search = new CommonSearch<QString>(
        [names](QString text) -> QCoro::Task<QList<QString>> { co_return optionsFor(names, text); },
        [](const QString &name) { return name; },
        [self](const QString &name) {
            // This is the only place where a name becomes the pick.
            if (self)
                self->m_picked = name;
        },
        QString(), {}, {}, card);
    search->setObjectName(QStringLiteral("supplierFilterSearch"));
    search->setFixedWidth(kFieldWidth);
    search->field()->setPlaceholderText(QStringLiteral("Supplier"));
    search->field()->setMinimumHeight(36);
    search->field()->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #7f7f7f;"
                                                  " border-radius: 4px; padding: 4px 8px; color: black; }"));
    m_search = search;
    row->addWidget(search);

    m_button = new HighlightedButton(
        QColor(AppColors::teal),
        [self]() -> QCoro::Task<void> {
            if (self)
                self->press();
            co_return;
        },
        mode == Mode::Apply ? QStringLiteral("Apply") : QStringLiteral("Select"), false, card);
    m_button->setObjectName(QStringLiteral("supplierFilterButton"));
    row->addWidget(m_button);
    row->addStretch(1);
    column->addLayout(row);

    // A pick stands only while the field still shows it: text changed after it is not a pick.
    connect(search->field(), &QLineEdit::textChanged, this, [self](const QString &text) {
        // After picking "North", deleting a letter drops the pick, and typing the letter again
        // does not bring it back: the name has to be picked from the list once more.
        if (self && text != self->m_picked)
            self->m_picked.clear();
    });
    // Enter with no list shown goes on to the button, so a second Enter presses it; with a
    // list shown the search box picks the highlighted name and moves on itself.
    connect(search->field(), &QLineEdit::returnPressed, this, [self] {
        if (self)
            FocusHelper::moveFocusToNode(self->m_search->field(), self->m_button);
    });

    setCard(card);
    setWindowTitle(QStringLiteral("Select a supplier to filter"));
    setTabOrder(search->field(), m_button);
    setTabOrder(m_button, m_close);
    FocusHelper::requestFocusSafely(search->field());
}

// Matches the typed text anywhere in a name, ignoring case, so "med" finds "City Medical". Matches
// keep the order of the list, and a name listed twice is found twice.
QStringList SupplierFilterDialog::optionsFor(const QStringList &names, const QString &typed)
{
    QStringList found;
    // Every name contains the empty string, so without this an empty field would offer the whole
    // list.
    if (typed.isEmpty())
        return found;
    for (const QString &name : names)
        if (!name.isEmpty() && name.contains(typed, Qt::CaseInsensitive))
            found.append(name);
    return found;
}

void SupplierFilterDialog::press()
{
    if (m_mode == Mode::Apply) {
        // A copy: the filter may rebuild the table that owns this dialog's target.
        const auto filter = m_target.filterBySupplier;
        // With nothing picked the filter is called with an empty name.
        const QString name = m_picked;
        // Running the filter may destroy this dialog as well, so it is closed only if it still
        // exists.
        QPointer<SupplierFilterDialog> self(this);
        if (filter)
            filter(name);
        if (self)
            accept();
        return;
    }
    // With nothing picked this holds an empty string, which select's caller can tell from the
    // missing value of a dialog closed by its icon.
    m_result = m_picked;
    accept();
}

void SupplierFilterDialog::layoutCard()
{
    QWidget *c = card();
    if (!c)
        return;
    // Takes 90% of the area's width up to 520, but at least the layout's minimum: an area of 500
    // gives 450, one of 1000 gives 520.
    const int w = qMax(c->layout()->minimumSize().width(), qMin(520, qRound(areaSize().width() * 0.9)));
    // The title wraps, so the height is asked for at the chosen width where the layout supports
    // that.
    const int h = c->layout()->hasHeightForWidth() ? c->layout()->heightForWidth(w) : c->sizeHint().height();
    c->setFixedSize(w, qMax(h, c->layout()->minimumSize().height()));
    c->move((width() - c->width()) / 2, (height() - c->height()) / 2);
}

QCoro::Task<std::optional<QString>> SupplierFilterDialog::select(QWidget *context, std::optional<QStringList> names)
{
    auto *dialog = new SupplierFilterDialog(std::move(names), context);
    QPointer<SupplierFilterDialog> guard(dialog);
    co_await awaitDialog(dialog);
    if (!guard)
        co_return std::nullopt;
    // The result is read before deletion is scheduled; it has no value unless the button was
    // pressed in Select mode.
    const std::optional<QString> result = guard->m_result;
    guard->deleteLater();
    co_return result;
}

QCoro::Task<void> SupplierFilterDialog::apply(QWidget *context, SupplierFilterTarget target)
{
    auto *dialog = new SupplierFilterDialog(std::move(target), context);
    QPointer<SupplierFilterDialog> guard(dialog);
    co_await awaitDialog(dialog);
    // There is no result to read here, because press has already run the filter. Only the dialog,
    // if it still exists, is left to delete.
    if (guard)
        guard->deleteLater();
}

} // namespace InventoryByExpiry
