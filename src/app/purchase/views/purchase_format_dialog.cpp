/*
 * Shows the column format texts held by an ExcelFormatProvider, lets the user edit them and sends
 * them through the save service as one JSON object. addField ties each input to one key of the
 * provider, and typing writes straight through to it. The single action button first turns editing
 * on, if the dialog is read-only, and saves on a later press. A save can outlast the dialog, the
 * provider and the screen, so save copies what it needs before its wait and tests the pointers
 * after it. show opens the dialog, awaits it and reports whether it was accepted.
 */
#include "purchase/views/purchase_format_dialog.h"

#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "purchase/controllers/excel_format_provider.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/services/purchase_services.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/dialogs/dialog_card.h"
#include "widgets/fields/text_to_text_editing_widget.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <utility>

namespace {

using Field = std::pair<const char *, const char *>;

// The fields by rows, as the dialog lays them out.
const std::array<std::array<Field, 3>, 5> kFieldRows{{
    {{{"skuNameIndex", "SKU Name"}, {"packIndex", "Pack"}, {"batchIndex", "Batch"}}},
    {{{"expiryIndex", "Expiry"}, {"quantityIndex", "Quantity"}, {"freeIndex", "Free"}}},
    {{{"MRPIndex", "MRP"}, {"purchaseRateIndex", "Purchase Rate"}, {"HSNIndex", "HSN"}}},
    {{{"SGSTIndex", "SGST%"}, {"CGSTIndex", "CGST%"}, {"IGSTIndex", "IGST%"}}},
    {{{"disc1Index", "Discount1%"}, {"disc2Index", "Discount2%"}, {"disc1AmountIndex", "Discount1 Amount"}}},
}};

// Drops the saved-or-not answer of onAction, for which a button press has no use. The pointer is
// tested because the dialog is held weakly here.
QCoro::Task<void> pressAction(QPointer<PurchaseFormatDialog> dialog)
{
    if (dialog)
        co_await dialog->onAction();
}

} // namespace

PurchaseFormatDialog::PurchaseFormatDialog(QWidget *context, bool isEditable, AfterSave afterSave,
                                           QPointer<ExcelFormatProvider> formats,
                                           QPointer<PurchaseInvoiceProvider> invoice)
    : OverlayDialog(context), m_isEditable(isEditable), m_afterSave(std::move(afterSave)),
      m_formats(std::move(formats)), m_invoice(std::move(invoice))
{
    setObjectName(QStringLiteral("purchaseFormatDialog"));
    setDismissOnOutsideClick(false);
    DialogCard frame = DialogCard::raised(QStringLiteral("purchaseFormatCard"), Qt::white, 12, QMargins(24, 16, 24, 16), 12);
    frame.card->setElevation(0);
    QWidget *card = frame.card;
    QVBoxLayout *outer = frame.column;
    auto *title = new QLabel(QStringLiteral("Define Data Upload Format"), card);
    title->setObjectName(QStringLiteral("purchaseFormatTitle"));
    TextStyle titleStyle;
    titleStyle.size = 20;
    titleStyle.weight = 700;
    titleStyle.applyTo(title);
    QToolButton *close = frame.addClosableTitle(title, QStringLiteral("purchaseFormatClose"));
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);

    auto *heading = new QLabel(QStringLiteral("Enter column label for the below data headings"), card);
    heading->setObjectName(QStringLiteral("purchaseFormatHeading"));
    outer->addWidget(heading);

    auto *first = new QHBoxLayout;
    TextToTextEditingWidget *rowStart = addField(QStringLiteral("rowStartIndex"), QStringLiteral("Row no. of beginning data"));
    // The validator matches the whole text, so the pattern needs no anchors; \d* also lets the
    // field be empty.
    rowStart->field()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), rowStart));
    first->addWidget(rowStart);
    first->addStretch();
    outer->addLayout(first);
    // The first text of a pair is the provider's key, the second the label on screen. addField
    // also appends to m_order, so the order of this table is the tab order as well.
    for (const auto &row : kFieldRows) {
        auto *line = new QHBoxLayout;
        line->setSpacing(16);
        for (const auto &[key, label] : row)
            line->addWidget(addField(QLatin1String(key), QLatin1String(label)));
        line->addStretch();
        outer->addLayout(line);
    }

    m_action = new RaisedButton(QString(), card);
    m_action->setObjectName(QStringLiteral("purchaseFormatAction"));
    // Keeps QDialog from choosing this button as the one that Enter presses from inside a field.
    m_action->setAutoDefault(false);
    m_action->setBackground(Styles::buttonStyle().background);
    m_action->setRadius(Styles::buttonStyle().radius);
    TextStyle buttonText;
    buttonText.color = Qt::white;
    buttonText.weight = 700;
    m_action->setLabelStyle(buttonText);
    m_action->setMinimumWidth(120);
    m_action->setAction([this] { fireAndForget(pressAction(this), QStringLiteral("the supplier format dialog's button")); });
    outer->addWidget(m_action, 0, Qt::AlignHCenter);
    setCard(card);

    QWidget *previous = nullptr;
    for (TextToTextEditingWidget *f : std::as_const(m_order)) {
        if (previous)
            setTabOrder(previous, f->field());
        previous = f->field();
    }
    // previous cannot be null here, since the row number field was added before any of the table's
    // fields.
    setTabOrder(previous, m_action);
    // Has to come after the fields and the button exist: it fills in the button's text, empty
    // until now, and takes the first entry of m_order as a focus target.
    setEditable(m_isEditable);
    if (m_formats)
        connect(m_formats, &ExcelFormatProvider::changed, this, &PurchaseFormatDialog::refreshLoading);
    // The signal tells of later changes; this call picks up a save that is already running when
    // the dialog opens.
    refreshLoading();
}

TextToTextEditingWidget *PurchaseFormatDialog::addField(const QString &key, const QString &label)
{
    auto *widget = new TextToTextEditingWidget(label, !m_isEditable, m_isEditable, 90, 130, 700, 1000, {});
    widget->setObjectName(QStringLiteral("purchaseFormat_") + key);
    widget->field()->setObjectName(QStringLiteral("purchaseFormatInput_") + key);
    if (m_formats)
        widget->setText(m_formats->text(key));
    // textEdited fires for the user's typing and not for a text set by code, so loading a stored
    // text writes nothing back to the provider.
    connect(widget->field(), &QLineEdit::textEdited, this, [this, key](const QString &text) {
        if (m_formats)
            m_formats->setText(key, text);
    });
    // The hash finds a field by its key but has no order of its own, so the list keeps the order
    // of the layout.
    m_fields.insert(key, widget);
    m_order.append(widget);
    return widget;
}

// While the dialog is still hidden, as in the constructor, just the focus proxy is set. A press of
// "Edit" finds it visible and moves the focus to the first field at once.
void PurchaseFormatDialog::setEditable(bool editable)
{
    m_isEditable = editable;
    for (TextToTextEditingWidget *f : std::as_const(m_order)) {
        f->setReadOnly(!editable);
        f->setEditing(editable);
    }
    m_action->setText(editable ? QStringLiteral("Save") : QStringLiteral("Edit"));
    QWidget *first = editable ? static_cast<QWidget *>(m_order.first()->field()) : m_action;
    setFocusProxy(first);
    if (isVisible())
        first->setFocus(Qt::OtherFocusReason);
}

void PurchaseFormatDialog::refreshLoading()
{
    // A spinner while saving; the button is not disabled (a press sends again).
    m_action->setLoading(m_formats && m_formats->isSubmitLoading());
}

// A press in the read-only state ends with false, because nothing has been saved yet; the next
// press reaches save.
QCoro::Task<bool> PurchaseFormatDialog::onAction()
{
    if (!m_isEditable) {
        setEditable(true);
        co_return false;
    }
    co_return co_await save();
}

// The dialog may be gone when the reply arrives, so no member may be used after the wait without
// going through self. The local copies below exist for that reason.
QCoro::Task<bool> PurchaseFormatDialog::save()
{
    const QPointer<PurchaseFormatDialog> self(this);
    const QPointer<ExcelFormatProvider> formats = m_formats;
    const QPointer<PurchaseInvoiceProvider> invoice = m_invoice;
    if (!formats)
        co_return false;
    const QString supplierID = invoice ? invoice->selectedSupplier().supplierID : QString();
    const QJsonObject format = formats->formatToSave(supplierID);
    const QPointer<QWidget> screen(context());
    const AfterSave afterSave = m_afterSave;
    formats->setIsSubmitLoading(true);
    // The screen is preferred as the context of the reply, since the dialog can be closed while
    // the save is still running.
    QWidget *const replyContext = screen ? screen.data() : static_cast<QWidget *>(self.data());
    QCoro::Task<std::optional<QJsonValue>> saving = saveSupplierExcelFormatService(format, replyContext);
    const std::optional<QJsonValue> reply = co_await std::move(saving);
    // Without a reply the spinner stops and the dialog stays open with its texts, so the user can
    // press "Save" again. The callback is not run.
    if (!reply) {
        if (formats)
            formats->setIsSubmitLoading(false);
        co_return false;
    }
    // The callback gets the very object that was sent, not the provider's present texts, which may
    // have been edited during the wait. It runs even if the dialog has been closed by now.
    if (afterSave)
        afterSave(format);
    // Tested anew after the callback, which is outside code and may have cleared the flag or
    // removed the provider.
    if (formats && formats->isSubmitLoading())
        formats->setIsSubmitLoading(false);
    if (self)
        self->accept();
    // Shown on the screen and not on the dialog, which has just been closed or no longer exists.
    showSuccessFlashBar(screen.data(), QStringLiteral("Format saved"));
    co_return true;
}

QCoro::Task<bool> PurchaseFormatDialog::show(QWidget *context, bool isEditable, AfterSave afterSave,
                                             QPointer<ExcelFormatProvider> formats,
                                             QPointer<PurchaseInvoiceProvider> invoice)
{
    const QPointer<PurchaseFormatDialog> dialog(
        new PurchaseFormatDialog(context, isEditable, std::move(afterSave), std::move(formats), std::move(invoice)));
    const std::optional<int> result = co_await awaitDialog(dialog.data());
    if (dialog)
        dialog->deleteLater();
    // A missing result counts as not saved, just like a rejected dialog.
    co_return result && *result == QDialog::Accepted;
}

void PurchaseFormatDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter in a field does nothing: only the button saves.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() != m_action) {
        // Accepted so that the key ends here; handed on, it would get QDialog's own treatment of
        // Enter.
        event->accept();
        return;
    }
    OverlayDialog::keyPressEvent(event);
}
