/*
 * Lets the user pick the destination store, in a full panel or a one-line collapsed tab. Typing
 * stores the text in the provider, has it filter the stores and then makes the search box fetch
 * its options again, which come from that filtered list. Picks and the panel toggles also go to
 * the provider. refresh() copies the provider's state back into both pages and has to run after
 * that state changes.
 */
#include "transfer/views/transfer_to_header.h"

#include "transfer/controllers/transfer_inventory_provider.h"
#include "transfer/views/transfer_controls.h"
#include "widgets/app_icons.h"
#include "widgets/responsive.h"
#include "widgets/search/common_search.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using Transfer::Store;

namespace {
// Never a suggestion: the store search offers to create nothing.
Store noStore()
{
    // The \x01 escape ends at the "n" because that is no hex digit; a text starting with a to f
    // there would be swallowed into the escape.
    Store store;
    store.storeID = QStringLiteral("\x01no create-new");
    return store;
}
} // namespace

// The text only decides between nothing and the list; the matching was done by the provider's last
// onSearchStore(), so that call has to come before the options are asked for.
QList<Store> TransferToHeader::storeOptions(const TransferInventoryProvider &provider, const QString &text)
{
    if (text.isEmpty())
        return {};
    return provider.filteredStores;
}

TransferToHeader::TransferToHeader(TransferInventoryProvider &provider, QWidget *parent)
    : QWidget(parent), m_provider(provider)
{
    setObjectName(QStringLiteral("transferToHeader"));
    const QPointer<TransferToHeader> self(this);
    const double h = Responsive::windowSize(this).height();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_forms = new QStackedWidget(this);
    outer->addWidget(m_forms);

    auto *expanded = new QWidget(m_forms);
    expanded->setObjectName(QStringLiteral("transferToExpanded"));
    expanded->setAttribute(Qt::WA_StyledBackground);
    expanded->setStyleSheet(QStringLiteral("#transferToExpanded { border: 1px solid #bdbdbd; border-radius: 6px; }"));
    // Taken from the window height once, at construction: a height of 800 gives a minimum of 96.
    expanded->setMinimumHeight(int(h * 0.12));
    auto *panel = new QVBoxLayout(expanded);
    panel->setContentsMargins(8, 6, 8, 0);
    auto *first = new QHBoxLayout;
    auto *label = new QLabel(kLabel, expanded);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    first->addWidget(label);
    // The options callback is a coroutine without a co_await, so it uses its captures before
    // anything can suspend. Captures live in the lambda object, not in the coroutine frame, so an
    // await added here would need self copied to a local first.
    m_search = new CommonSearch<Store>(
        [self](QString text) -> QCoro::Task<QList<Store>> {
            QList<Store> options;
            if (self)
                options = storeOptions(self->m_provider, text);
            co_return options;
        },
        [](const Store &store) { return store.storeName; },
        [self](const Store &store) {
            if (self)
                self->m_provider.onSelectStore(store);
        },
        noStore(), {}, {}, expanded);
    m_search->setObjectName(QStringLiteral("storeSearch"));
    m_search->field()->setObjectName(QStringLiteral("storeField"));
    m_search->field()->setPlaceholderText(QStringLiteral("Search store"));
    connect(m_search->field(), &QLineEdit::textEdited, this, [self](const QString &text) {
        if (!self)
            return;
        // Stored before the search, so a refresh() from here on finds the field and the provider
        // equal and leaves the caret alone.
        self->m_provider.storeSearchText = text;
        self->m_provider.onSearchStore(text);
        // The filtered stores are ready: the box asks for them again.
        self->m_search->reloadOptions();
    });
    auto *searchColumn = new QVBoxLayout;
    searchColumn->addWidget(m_search);
    m_error = new QLabel(expanded);
    m_error->setObjectName(QStringLiteral("storeError"));
    m_error->setStyleSheet(QStringLiteral("color: #c62828;"));
    m_error->hide();
    searchColumn->addWidget(m_error);
    first->addLayout(searchColumn, 1);
    panel->addLayout(first);
    panel->addWidget(new CommonRowDivider(expanded));
    m_address = new QLabel(expanded);
    m_address->setObjectName(QStringLiteral("storeAddress"));
    m_address->setWordWrap(true);
    m_address->setMaximumHeight(m_address->fontMetrics().lineSpacing() * 2 + 2);
    panel->addWidget(m_address);
    m_collapse = new QToolButton(expanded);
    m_collapse->setObjectName(QStringLiteral("collapseStorePanel"));
    m_collapse->setIcon(AppIcons::icon(AppIcons::Kind::ChevronUp));
    m_collapse->setAutoRaise(true);
    // Keeps a click or Tab from moving the keyboard focus onto the button.
    m_collapse->setFocusPolicy(Qt::NoFocus);
    connect(m_collapse, &QToolButton::clicked, this, [self] {
        if (self)
            self->m_provider.toggleExpandedView();
    });
    panel->addWidget(m_collapse, 0, Qt::AlignHCenter);
    m_forms->addWidget(expanded);

    auto *collapsed = new QWidget(m_forms);
    auto *tabColumn = new QVBoxLayout(collapsed);
    tabColumn->setContentsMargins(0, 0, 0, 0);
    m_expand = new QToolButton(collapsed);
    m_expand->setObjectName(QStringLiteral("expandStorePanel"));
    m_expand->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_expand->setAutoRaise(true);
    m_expand->setFocusPolicy(Qt::NoFocus);
    connect(m_expand, &QToolButton::clicked, this, [self] {
        if (self)
            self->m_provider.toggleExpandedView();
    });
    tabColumn->addWidget(m_expand, 0, Qt::AlignHCenter);
    tabColumn->addWidget(new CommonRowDivider(collapsed));
    // The order of adding sets the page numbers: expanded is 0 and collapsed is 1, as refresh()
    // and isExpandedShown() expect.
    m_forms->addWidget(collapsed);
    // Comes last because it writes to widgets of both pages.
    refresh();
}

QLineEdit *TransferToHeader::storeField() const { return m_search->field(); }
CommonSearchBase *TransferToHeader::storeSearch() const { return m_search; }
bool TransferToHeader::isExpandedShown() const { return m_forms->currentIndex() == 0; }

void TransferToHeader::refresh()
{
    m_forms->setCurrentIndex(m_provider.isHeaderExpanded ? 0 : 1);
    QLineEdit *field = m_search->field();
    // Equal text is skipped, since setting it would throw the caret to the end while the user
    // types.
    if (field->text() != m_provider.storeSearchText) {
        // The chosen store's name put back is no search: the box asks for nothing.
        const QSignalBlocker quiet(field);
        field->setText(m_provider.storeSearchText);
    }
    m_address->setText(m_provider.storeAddress);
    m_error->setText(m_provider.storeError.value_or(QString()));
    // An unset error and an empty one both hide the label.
    m_error->setVisible(m_provider.storeError && !m_provider.storeError->isEmpty());
    // Without a store text the collapsed tab falls back to the panel's label.
    const QString name = m_provider.storeSearchText.isEmpty() ? kLabel : m_provider.storeSearchText;
    // Only the name is cut to 320 px; the arrows are added afterwards, so a long name cannot elide
    // them, and the button comes out somewhat wider than that.
    const QString shown = m_expand->fontMetrics().elidedText(name, Qt::ElideRight, 320);
    // An arrow down on each side of the text.
    m_expand->setText(QStringLiteral("\u25BE  ") + shown + QStringLiteral("  \u25BE"));
}
