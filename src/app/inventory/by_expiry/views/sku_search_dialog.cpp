/*
 * Asks for an item name and hands the text back to a waiting coroutine. The search button stores
 * the field's text and accepts, and the static show reads that stored value once the dialog has
 * closed. The result is set nowhere else, so any other way of closing yields no value.
 */
#include "inventory/by_expiry/views/sku_search_dialog.h"

#include "core/utils/dialog_await.h"
#include "widgets/dialogs/dialog_card.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/focus_helper.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace InventoryByExpiry {

SkuSearchDialog::SkuSearchDialog(QWidget *context) : OverlayDialog(context)
{
    DialogCard frame = DialogCard::raised(QStringLiteral("skuSearchCard"), Qt::white, 12,
                                          QMargins(20, 16, 20, 20), 16);
    RoundedFrame *card = frame.card;
    QVBoxLayout *column = frame.column;
    auto *title = new QLabel(QStringLiteral("Search by Item Name"));
    title->setObjectName(QStringLiteral("skuSearchTitle"));
    TextStyle{Qt::black, 18, 700}.applyTo(title);
    m_close = frame.addClosableTitle(title, QStringLiteral("skuSearchClose"));
    connect(m_close, &QToolButton::clicked, this, [this] { reject(); });

    m_field = new QLineEdit(card);
    m_field->setObjectName(QStringLiteral("skuSearchField"));
    m_field->setPlaceholderText(QStringLiteral("Item Name"));
    m_field->setMinimumHeight(36);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #7f7f7f;"
                                          " border-radius: 4px; padding: 4px 8px; color: black; }"));
    column->addWidget(m_field);

    // Searching is the button's alone: Enter in the field leaves the text to be finished.
    m_search = new HighlightedButton(
        QColor(AppColors::teal),
        [this]() -> QCoro::Task<void> {
            // Stored before accepting, since show reads it after the close. The text is taken
            // untrimmed, and an empty field still gives a value, the empty string, which differs
            // from having no result.
            m_result = m_field->text();
            accept();
            co_return;
        },
        QStringLiteral("Search"), false, card);
    m_search->setObjectName(QStringLiteral("skuSearchButton"));
    column->addWidget(m_search, 0, Qt::AlignHCenter);

    setCard(card);
    setWindowTitle(QStringLiteral("Search by Item Name"));
    setTabOrder(m_field, m_search);
    FocusHelper::requestFocusSafely(m_field);
}

void SkuSearchDialog::layoutCard()
{
    QWidget *c = card();
    if (!c)
        return;
    // Takes 30% of the area's width, held between 320 and 460: an area of 900 gives 270 and so
    // 320, 1200 gives 360, 2000 gives 600 and so 460.
    const int w = qBound(320, qRound(areaSize().width() * 0.3), 460);
    // A layout whose height does not depend on its width answers with no positive number; the size
    // hint is used then.
    const int h = c->layout()->heightForWidth(w) > 0 ? c->layout()->heightForWidth(w) : c->sizeHint().height();
    c->setFixedSize(w, qMax(h, c->layout()->minimumSize().height()));
    c->move((width() - c->width()) / 2, (height() - c->height()) / 2);
}

QCoro::Task<std::optional<QString>> SkuSearchDialog::show(QWidget *context)
{
    auto *dialog = new SkuSearchDialog(context);
    QPointer<SkuSearchDialog> guard(dialog);
    co_await awaitDialog(dialog);
    // A dialog destroyed during the wait counts as closed without a result.
    if (!guard)
        co_return std::nullopt;
    // Copied out before the dialog is scheduled for deletion.
    const std::optional<QString> result = guard->m_result;
    guard->deleteLater();
    co_return result;
}

} // namespace InventoryByExpiry
