/*
 * Shows a form that edits the page's selected column format in place and saves it through the
 * service. Fields are tied to the record by pointers to members, so typed text goes straight into
 * the page rather than being collected on save. One button serves two purposes: it unlocks a
 * read-only form, and on an editable one it saves. Saving checks the required fields and the name,
 * sends the record, reloads the list of formats and selects the saved one. Only then is the dialog
 * accepted, which is what makes show return true.
 */
#include "inventory/add/views/excel_format_dialog.h"

#include "core/logging/logger.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "inventory/add/controllers/add_inventory_import.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/services/add_inventory_services.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/dialogs/dialog_card.h"
#include "widgets/fields/text_to_text_editing_widget.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace InventoryAdd {

namespace {

const QString kInventoryTag = QStringLiteral("INVENTORY  | ");

using Member = QString ExcelFormatModel::*;

// The text field of a record key, the two header fields included.
Member memberOf(const QString &key)
{
    if (key == QLatin1String("formatName"))
        return &ExcelFormatModel::formatName;
    if (key == QLatin1String("rowStartIndex"))
        return &ExcelFormatModel::rowStartIndex;
    for (const ExcelFormatModel::ColumnField &field : ExcelFormatModel::columnFields())
        if (key == QLatin1String(field.key))
            return field.field;
    // An unknown key gives a null pointer to member, which addField tests before reading or
    // writing through it.
    return nullptr;
}

// A required field: its message under the field and its log line.
struct Required {
    // Both pointers refer to string literals, which live as long as the program, so the struct can
    // be returned by value without owning anything.
    const char *message;
    const char *log;
};

Required requiredOf(const QString &key)
{
    if (key == QLatin1String("formatName"))
        return {"Format name is required", "INVENTORY  |  Format name is required while creating new format"};
    if (key == QLatin1String("rowStartIndex"))
        return {"Please put the no of row of beginning data.",
                "INVENTORY  |  Row no of the beginning data required while creating new format"};
    // Every other key ends here. That fits because skuNameIndex is the only required field besides
    // the two above; a further required field needs its own branch.
    return {"Item name is required", "INVENTORY  |  Item name is required while creating new format"};
}

QCoro::Task<void> pressAction(QPointer<ExcelFormatDialog> dialog)
{
    if (dialog)
        co_await dialog->onAction();
}

} // namespace

// The order inside matters: m_isEditable is set first because addField reads it, and setEditable
// comes near the end because it needs both the first field and the action button.
ExcelFormatDialog::ExcelFormatDialog(QWidget *context, QPointer<AddInventoryModel> page, double screenHeight,
                                     double width, bool isEditable)
    : OverlayDialog(context), m_page(std::move(page)), m_screenHeight(screenHeight), m_width(width),
      m_isEditable(isEditable)
{
    setObjectName(QStringLiteral("excelFormatDialog"));
    setDismissOnOutsideClick(true);

    DialogCard frame = DialogCard::raised(QStringLiteral("excelFormatCard"), Qt::white, 12, QMargins(24, 16, 24, 16), 12);
    frame.card->setElevation(0);
    QWidget *card = frame.card;
    QVBoxLayout *outer = frame.column;
    auto *title = new QLabel(QStringLiteral("Data Upload Format"), card);
    title->setObjectName(QStringLiteral("excelFormatTitle"));
    TextStyle titleStyle;
    titleStyle.size = 20;
    titleStyle.weight = 700;
    titleStyle.applyTo(title);
    QToolButton *close = frame.addClosableTitle(title, QStringLiteral("excelFormatClose"));
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);

    auto *scroll = new QScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    const double wide = m_width * 0.2;
    for (const auto &[key, label] : {std::pair{"formatName", "Give format an easy-to-remember name "},
                                     std::pair{"rowStartIndex", "Row no of the beginning data"}}) {
        auto *line = new QHBoxLayout;
        line->addWidget(addField(QLatin1String(key), QLatin1String(label), wide, wide, true));
        line->addStretch();
        column->addLayout(line);
    }
    auto *heading = new QLabel(QStringLiteral("Enter column name for the below data headings"), form);
    heading->setObjectName(QStringLiteral("excelFormatHeading"));
    TextStyle headingStyle;
    headingStyle.size = 16;
    headingStyle.weight = 600;
    headingStyle.applyTo(heading);
    column->addWidget(heading);
    QHBoxLayout *line = nullptr;
    int lineNumber = 0;
    for (const ExcelFormatModel::ColumnField &field : ExcelFormatModel::columnFields()) {
        if (field.line != lineNumber) {
            if (line)
                line->addStretch();
            line = new QHBoxLayout;
            line->setSpacing(16);
            column->addLayout(line);
            lineNumber = field.line;
        }
        const bool required = QLatin1String(field.key) == QLatin1String("skuNameIndex");
        line->addWidget(addField(QLatin1String(field.key), QLatin1String(field.label), m_width * 0.04,
                                 m_width * 0.1, required));
    }
    // Closes the last row, which the loop does not do; line is null only when there are no column
    // fields.
    if (line)
        line->addStretch();
    column->addStretch();
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);

    m_action = new RaisedButton(QString(), card);
    m_action->setObjectName(QStringLiteral("excelFormatAction"));
    // In a dialog, Qt lets Enter press an auto-default button even from another field. Turning
    // this off works together with keyPressEvent to keep Enter from saving.
    m_action->setAutoDefault(false);
    m_action->setBackground(Styles::buttonStyle().background);
    m_action->setRadius(Styles::buttonStyle().radius);
    TextStyle buttonText;
    buttonText.color = Qt::white;
    buttonText.weight = 700;
    m_action->setLabelStyle(buttonText);
    m_action->setMinimumWidth(120);
    m_action->setAction(
        [this] { fireAndForget(pressAction(this), QStringLiteral("the column format dialog's button")); });
    outer->addWidget(m_action, 0, Qt::AlignHCenter);
    setCard(card);

    // Tab walks the fields in the order shown, then reaches the button.
    QWidget *previous = nullptr;
    for (TextToTextEditingWidget *f : std::as_const(m_order)) {
        if (previous)
            setTabOrder(previous, f->field());
        previous = f->field();
    }
    setTabOrder(previous, m_action);
    setEditable(m_isEditable);
    // A format already marked as saving shows the button as loading from the start. The same value
    // is written back, so the page's flag does not change.
    if (m_page)
        setSaving(m_page->selectedExcelFormat.isSaving);
}

// Creates one field, fills it from the page and keeps it in step from then on. The widget is
// stored twice: by key for validation, and in order of creation for the Tab chain and the first
// focus.
TextToTextEditingWidget *ExcelFormatDialog::addField(const QString &key, const QString &label, double fieldWidth,
                                                      double labelWidth, bool required)
{
    FieldValidator validator;
    // The validator returns nothing for a filled field and the message for an empty one, logging
    // the failure as well. It captures the key by value because it outlives this call.
    if (required)
        validator = [key](const QString &text) -> std::optional<QString> {
            if (!text.isEmpty())
                return std::nullopt;
            const Required r = requiredOf(key);
            Logger::writeLog(QString::fromLatin1(r.log));
            return QString::fromLatin1(r.message);
        };
    auto *widget = new TextToTextEditingWidget(label, !m_isEditable, m_isEditable, fieldWidth, labelWidth,
                                               m_screenHeight, m_width, std::move(validator));
    widget->setObjectName(QStringLiteral("excelFormat_") + key);
    widget->field()->setObjectName(QStringLiteral("excelFormatInput_") + key);
    const Member member = memberOf(key);
    if (m_page && member)
        widget->setText(m_page->selectedExcelFormat.*member);
    // textEdited is sent for the user's typing but not for setText, so filling the field above
    // does not write back to the page. Because each edit lands in the page at once, closing the
    // dialog without saving leaves the text there; openFormat fetches a real format anew for this
    // reason.
    connect(widget->field(), &QLineEdit::textEdited, this, [this, member](const QString &text) {
        if (m_page && member)
            m_page->selectedExcelFormat.*member = text;
    });
    m_fields.insert(key, widget);
    m_order.append(widget);
    return widget;
}

// Switches all fields and the button together, so that the button's text agrees with m_isEditable,
// which onAction uses to decide what a press means.
void ExcelFormatDialog::setEditable(bool editable)
{
    m_isEditable = editable;
    for (TextToTextEditingWidget *f : std::as_const(m_order)) {
        f->setReadOnly(!editable);
        f->setEditing(editable);
    }
    m_action->setText(editable ? QStringLiteral("Save") : QStringLiteral("Edit"));
    // The dialog opens with the keys in its first field, or on "Edit" while nothing is editable.
    QWidget *first = editable ? static_cast<QWidget *>(m_order.first()->field()) : m_action;
    setFocusProxy(first);
    // During construction the dialog is not visible yet, so only the proxy is recorded and
    // showEvent places the focus later. After a press on Edit the focus moves to the first field
    // at once.
    if (isVisible())
        first->setFocus(Qt::OtherFocusReason);
}

// Keeps the page's flag and the button's loading state together. The flag is what makes save
// refuse a second press.
void ExcelFormatDialog::setSaving(bool saving)
{
    if (m_page)
        m_page->selectedExcelFormat.isSaving = saving;
    m_action->setLoading(saving);
}

bool ExcelFormatDialog::validateRequired()
{
    bool valid = true;
    // All three are checked without stopping at the first failure, so each missing field shows its
    // message in one go. validate returns a message when it fails, hence the inverted test. The
    // keys must have been added by addField, or the lookup would give a null pointer.
    for (const char *key : {"formatName", "rowStartIndex", "skuNameIndex"})
        if (m_fields.value(QLatin1String(key))->validate())
            valid = false;
    return valid;
}

QCoro::Task<bool> ExcelFormatDialog::onAction()
{
    // For a saved format, the first press only unlocks the form and returns false; the second
    // press reaches save.
    if (!m_isEditable) {
        setEditable(true);
        co_return false;
    }
    co_return co_await save();
}

// Returns true once the service has replied, even if the dialog was closed meanwhile. Dialog, page
// and screen can each vanish during a wait, so each has its own guarded pointer.
QCoro::Task<bool> ExcelFormatDialog::save()
{
    // One press, one request: a press while the format is being saved does nothing.
    if (!m_page || m_page->selectedExcelFormat.isSaving)
        co_return false;
    if (!validateRequired())
        co_return false;
    const QPointer<ExcelFormatDialog> self(this);
    const QPointer<AddInventoryModel> page = m_page;
    const QPointer<QWidget> screen(context());
    // A copy taken at the moment of the press: edits made during the request change neither the
    // record sent nor the name looked up afterwards.
    const ExcelFormatModel format = page->selectedExcelFormat;
    const QString name = format.formatName;
    // The blank entry's name is never a saved format's: it would stand twice in the list.
    const bool taken = ExcelFormatModel::isExcelFormatNameAlreadyExists(name, page->availableExcelFormats)
        && (name != format.dropdownName || name == ExcelFormatModel::createNewFormatName());
    // Keeping its own name is allowed for a listed format: with dropdownName "A", saving as "A"
    // passes, but saving as "B" when "B" is listed is refused. Nothing has been sent or marked as
    // saving at this point.
    if (taken) {
        showWarningFlashBar(this, QStringLiteral("Format name already exists. Please choose a different name."));
        co_return false;
    }
    // Must come before the first wait, because further presses can arrive while the request is
    // running.
    setSaving(true);
    QWidget *const context = screen ? screen.data() : static_cast<QWidget *>(this);
    const std::optional<QJsonObject> reply = co_await AddInventoryServices::saveExcelFormatsService(format.toRecord(), context);
    bool saved = false;
    // An empty reply counts as a failed save: saved stays false and the dialog stays open with the
    // typed text for another try.
    if (reply && page) {
        // The list is reloaded before the lookup so that the new entry can be found in it. The
        // page is tested again afterwards because this is a second wait.
        co_await AddInventoryImport::getExcelFormatList(page, screen.data());
        if (page) {
            page->selectedFormatName = name;
            // The saved copy carries the server's ID, so a later save replaces it.
            const ExcelFormatModel listed = AddInventoryImport::getExcelFormatByName(*page, name);
            // If the reloaded list does not hold the name, the edited format is kept and given the
            // name itself. It then no longer counts as the blank entry in the upload panel.
            if (listed.dropdownName == name)
                page->selectedExcelFormat = listed;
            else
                page->selectedExcelFormat.dropdownName = name;
            page->notifyListeners();
        }
        Logger::writeLog(kInventoryTag + QStringLiteral(" : Excel format saved successfully and fetched available formats"));
        saved = true;
    }
    // Done on the page directly because the dialog may be gone, in which case setSaving below is
    // not reached. A flag left set would make later saves of this format return at once.
    if (page)
        page->selectedExcelFormat.isSaving = false;
    if (!self)
        co_return saved;
    self->setSaving(false);
    // The success message goes to the screen behind, since the dialog has just been closed; the
    // dialog itself serves only when that screen no longer exists.
    if (saved) {
        self->accept();
        showSuccessFlashBar(screen ? screen.data() : self.data(), QStringLiteral("Format saved"));
    }
    co_return saved;
}

// Creates the dialog, waits for it to end and then schedules its deletion. The guarded pointer
// covers the case where it was destroyed during the wait. A missing result counts as not saved.
QCoro::Task<bool> ExcelFormatDialog::show(QWidget *context, QPointer<AddInventoryModel> page, double screenHeight,
                                          double width, bool isEditable)
{
    const QPointer<ExcelFormatDialog> dialog(
        new ExcelFormatDialog(context, std::move(page), screenHeight, width, isEditable));
    const std::optional<int> result = co_await awaitDialog(dialog.data());
    if (dialog)
        dialog->deleteLater();
    co_return result && *result == QDialog::Accepted;
}

void ExcelFormatDialog::showEvent(QShowEvent *event)
{
    OverlayDialog::showEvent(event);
    // After the dialog's own first focus: the keys start in the first field (or on Edit).
    QTimer::singleShot(0, this, [this] {
        if (QWidget *first = focusProxy())
            first->setFocus(Qt::OtherFocusReason);
    });
}

// The card takes a share of the screen, but never less than 480 by 360. The size is set before the
// base class does its layout, so that it works with the new size.
void ExcelFormatDialog::layoutCard()
{
    if (QWidget *c = card())
        c->setFixedSize(qMax(480, int(m_width * kWidthShare)), qMax(360, int(m_screenHeight * kHeightShare)));
    OverlayDialog::layoutCard();
}

// Accepting the event without passing it on keeps the base dialog from acting on Enter. With the
// focus on the action button, Enter goes through, as do all other keys.
void ExcelFormatDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter in a field saves nothing: only the button does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() != m_action) {
        event->accept();
        return;
    }
    OverlayDialog::keyPressEvent(event);
}

} // namespace InventoryAdd
