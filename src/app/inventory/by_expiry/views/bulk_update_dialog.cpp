/*
 * Builds a dialog with four discount fields and hands their texts to the controller in one call.
 * The static show() creates the dialog, waits for it to close and disposes of it. kFields drives
 * the whole form: the constructor makes one line edit per entry, and values() pairs the edits with
 * the same entries again by position. Enter walks through the fields to the button, whose press
 * runs apply().
 */
#include "inventory/by_expiry/views/bulk_update_dialog.h"

#include "core/utils/dialog_await.h"
#include "inventory/by_expiry/controllers/inventory_controller.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dialogs/dialog_card.h"
#include "widgets/focus_helper.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace InventoryByExpiry {

namespace {

// The key serves twice: as the object name of the line edit and as the key under which values()
// reports its text.
struct DiscountField {
    const char *label;
    const char *key;
};

// In the order the fields show.
constexpr DiscountField kFields[] = {
    {"Reg. Loose", "regLoose"},
    {"Reg. Bulk", "regBulk"},
    {"Prem. Loose", "premLoose"},
    {"Prem. Bulk", "premBulk"},
};

// Narrower than this, the fields go two to a line.
constexpr int kOneLineWidth = 560;

} // namespace

// The card is complete, with m_fields and m_apply filled, before the tab order and the Enter chain
// are set up, since both run over these members.
BulkUpdateDialog::BulkUpdateDialog(InventoryController *controller, QWidget *context)
    : OverlayDialog(context), m_controller(controller)
{
    DialogCard frame = DialogCard::raised(QStringLiteral("bulkUpdateCard"), Qt::white, 12,
                                          QMargins(0, 0, 0, 20), 20);
    RoundedFrame *card = frame.card;
    QVBoxLayout *column = frame.column;
    QHBoxLayout *bandRow =
        frame.addTitleBand(QStringLiteral("bulkUpdateHeader"), QColor(AppColors::teal), 12);
    auto *title = new QLabel(QStringLiteral("Bulk Update Sales Discount (%)"));
    title->setObjectName(QStringLiteral("bulkUpdateTitle"));
    TextStyle{Qt::white, 16, 700}.applyTo(title);
    bandRow->addWidget(title, 1);

    // Decided once, here; resizing the window later does not rearrange the fields. Without a
    // context they stand on one line.
    const bool oneLine = context == nullptr || context->window()->width() >= kOneLineWidth;
    auto *grid = new QGridLayout;
    grid->setContentsMargins(20, 0, 20, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    int index = 0;
    for (const DiscountField &f : kFields) {
        // Each line of fields takes two grid rows, label above edit. With two to a line, index 0
        // and 1 give row 0, and 2 and 3 give row 2, so the edits land in rows 1 and 3.
        const int row = oneLine ? 0 : (index / 2) * 2;
        const int col = oneLine ? index : index % 2;
        auto *label = new QLabel(QString::fromLatin1(f.label), card);
        TextStyle{Qt::black, 14, 400}.applyTo(label);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, row, col);
        auto *field = new QLineEdit(QStringLiteral("0"), card);
        field->setObjectName(QString::fromLatin1(f.key));
        field->setAlignment(Qt::AlignCenter);
        field->setFixedSize(100, 36);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #7f7f7f;"
                                            " border-radius: 4px; padding: 4px 20px 4px 8px; color: black; }"));
        // The unit stands after the value, inside the field.
        auto *unit = new QLabel(QStringLiteral("%"), field);
        // Without this, a click on the percent sign would land on the label and not in the field.
        unit->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Relies on setFixedSize above having already set the width: 100 - 20 puts the label at x
        // = 80. The style's right padding of 20px keeps typed text out of that strip.
        unit->setGeometry(field->width() - 20, 0, 16, field->height());
        unit->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
        grid->addWidget(field, row + 1, col, Qt::AlignHCenter);
        m_fields.append(field);
        ++index;
    }
    column->addLayout(grid);

    // The button expects a coroutine, but this one never waits: apply() has run before it returns.
    m_apply = new HighlightedButton(
        QColor(AppColors::teal),
        [this]() -> QCoro::Task<void> {
            apply();
            co_return;
        },
        QStringLiteral("Apply Bulk Update"), false, card);
    m_apply->setObjectName(QStringLiteral("bulkUpdateApply"));
    column->addWidget(m_apply, 0, Qt::AlignHCenter);

    setCard(card);
    setWindowTitle(QStringLiteral("Bulk Update Sales Discount (%)"));
    for (int i = 1; i < m_fields.size(); ++i)
        setTabOrder(m_fields.at(i - 1), m_fields.at(i));
    setTabOrder(m_fields.last(), m_apply);
    // Enter goes on to the next field, and from the last to the button.
    for (int i = 0; i < m_fields.size(); ++i) {
        // The button is the last stop; nextField is then null, and nothing is selected.
        QWidget *next = i + 1 < m_fields.size() ? static_cast<QWidget *>(m_fields.at(i + 1)) : m_apply;
        QLineEdit *field = m_fields.at(i);
        auto *nextField = qobject_cast<QLineEdit *>(next);
        connect(field, &QLineEdit::returnPressed, this, [field, next, nextField] {
            FocusHelper::moveFocusToNode(field, next);
            // As on opening: what is typed next replaces the field's "0", not joins it.
            if (nextField)
                QTimer::singleShot(0, nextField, [nextField] { nextField->selectAll(); });
        });
    }
    m_fields.first()->selectAll();
    FocusHelper::requestFocusSafely(m_fields.first());
}

// Depends on m_fields having the order of kFields. The map itself sorts by key, so its order is
// not that of the form.
QMap<QString, QString> BulkUpdateDialog::values() const
{
    QMap<QString, QString> typed;
    for (int i = 0; i < m_fields.size(); ++i)
        typed.insert(QString::fromLatin1(kFields[i].key), m_fields.at(i)->text());
    return typed;
}

void BulkUpdateDialog::apply()
{
    // The controller's call may lead to this dialog being deleted, so accept() runs only if it is
    // still there. When the controller is gone the dialog just closes.
    const QPointer<BulkUpdateDialog> self(this);
    if (m_controller)
        m_controller->applyBulkUpdate(values());
    if (self)
        accept();
}

void BulkUpdateDialog::layoutCard()
{
    QWidget *c = card();
    if (!c)
        return;
    // Takes 90% of the area's width up to 620, but no less than the layout needs: an area of 500
    // gives 450, one of 1000 gives 620.
    const int w = qMax(c->layout()->minimumSize().width(), qMin(620, qRound(areaSize().width() * 0.9)));
    c->setFixedSize(w, qMax(c->sizeHint().height(), c->layout()->minimumSize().height()));
    c->move((width() - c->width()) / 2, (height() - c->height()) / 2);
}

QCoro::Task<void> BulkUpdateDialog::show(QWidget *context, InventoryController *controller)
{
    auto *dialog = new BulkUpdateDialog(controller, context);
    // The dialog can be destroyed while it is awaited, for instance along with its parent; the
    // guard keeps deleteLater() off a dead object.
    QPointer<BulkUpdateDialog> guard(dialog);
    co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
}

} // namespace InventoryByExpiry
