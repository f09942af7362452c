/*
 * Lists the purchases a returned item can go back to, takes a quantity for each and hands the
 * lines to a submit callback. Each keystroke goes through the table model into the option rows of
 * the popup's state, so checking and submitting read the same texts and nothing is collected at
 * the end. One line at a time holds a real input field; the other quantity cells are painted to
 * look like it, and handleKey() moves the field from line to line. showSystematicReturnPopup()
 * builds the rows from the purchase history, waits for the dialog and reports whether it was
 * accepted.
 */
#include "purchase/returns/views/systematic_return_input_popup.h"

#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/utils/dialog_await.h"
#include "core/views/flash_bar.h"
#include "purchase/controllers/purchase_return_controller.h"
#include "purchase/returns/controllers/systematic_return_controller.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dialogs/dialog_card.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

namespace {

// The order is shared with kHeadings and kWidthShares, which are read by these numbers. Return
// Quant. stays last because applyColumnWidths() gives the last column whatever width is left.
enum Column { AuxCol, BatchCol, ExpiryCol, RateCol, InventoryCol, QuantityCol, ColumnCount };

const std::array<const char *, ColumnCount> kHeadings{"Aux", "Batches", "Expiry", "P.Rate", "Total Inventory",
                                                      "Return Quant."};
// Parts of 28, the divisor written out in applyColumnWidths(); a changed share needs that number
// changed too.
const std::array<int, ColumnCount> kWidthShares{2, 5, 5, 3, 6, 7};
// Also sets the field's height: 44 less two margins of 4 is 36, even in a line made taller for a
// message.
constexpr int kRowHeight = 44;
// Added to a line while it has a message: 44 + 36 makes it 80 high.
constexpr int kMessageHeight = 36;
constexpr int kFieldMargin = 4;
const QColor kErrorColour(0xD32F2F);

} // namespace

// The option rows as the table shows them; the Return Quant. texts are the model's own.
class SystematicReturnTableModel : public QAbstractTableModel {
public:
    static constexpr int MessageRole = Qt::UserRole + 1;

    // Keeps a reference to the popup model, which must outlive this table. The date cache and the
    // messages get their length here, so option rows must not be added or removed afterwards:
    // expiryText() indexes the cache by row unchecked.
    SystematicReturnTableModel(SystematicReturnPopupModel &model, QObject *parent)
        : QAbstractTableModel(parent), m_model(model), m_expiry(model.optionRows.size()),
          m_messages(model.optionRows.size())
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table has no rows beneath a cell, so a valid parent gives 0.
        return parent.isValid() ? 0 : int(m_model.optionRows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
            return QString::fromLatin1(kHeadings[section]);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // The Aux box only shows the purchase's mark.
        return index.column() == QuantityCol ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::ItemIsEnabled;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_model.optionRows.size())
            return {};
        const InventoryReturnOptionRow &row = m_model.optionRows[index.row()];
        if (role == MessageRole)
            return m_messages.value(index.row());
        if (role == Qt::CheckStateRole && index.column() == AuxCol)
            return row.aux ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter | Qt::AlignLeft));
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        // Only the display and edit roles get this far. Aux falls to the default and so shows its
        // check box without a text.
        switch (index.column()) {
        case BatchCol:
            return row.batchNo;
        case ExpiryCol:
            return expiryText(index.row());
        case RateCol:
            return NumberText::shortestWithFraction(row.pRate);
        case InventoryCol:
            return NumberText::shortestWithFraction(row.availableQuantity);
        case QuantityCol:
            return row.returnQuantityInput;
        default:
            return {};
        }
    }

    // Stores the text as typed and does not judge its value; validateForm() does that later. An
    // unchanged text still counts as accepted but sends no signal, since the delegate may bring
    // the same text twice: on the keystroke and again in setModelData().
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.column() != QuantityCol || role != Qt::EditRole
            || index.row() >= m_model.optionRows.size())
            return false;
        QString &entry = m_model.optionRows[index.row()].returnQuantityInput;
        const QString text = value.toString();
        if (entry != text) {
            entry = text;
            Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        }
        return true;
    }

    // For entries changed directly in the popup model, past setData(): without this signal the
    // view would not know to read them again. An empty table has no last row to name, hence the
    // check.
    void entriesChanged()
    {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, QuantityCol), index(rowCount() - 1, QuantityCol));
    }

    // Rows whose message changed.
    QList<int> setMessages(const QStringList &messages)
    {
        QList<int> changed;
        // Messages belong to rows by position. Only the rows that differ are returned, so
        // validateForm() resizes just those lines: going from a message on row 1 to none gives the
        // list {1}.
        for (int i = 0; i < messages.size() && i < m_messages.size(); ++i) {
            if (m_messages[i] != messages[i]) {
                m_messages[i] = messages[i];
                changed.append(i);
                Q_EMIT dataChanged(index(i, QuantityCol), index(i, QuantityCol), {MessageRole});
            }
        }
        return changed;
    }
    QString message(int row) const { return m_messages.value(row); }

private:
    // Worked out when a line is first shown: a long history opens without reading every date.
    QString expiryText(int row) const
    {
        // An unset entry means not worked out yet, an empty string means worked out and blank, so
        // a purchase without a date is not looked at again on each repaint. The cache is mutable
        // because data() is const.
        std::optional<QString> &cached = m_expiry[row];
        if (!cached) {
            const QString &date = m_model.optionRows[row].expDate;
            cached = date.isEmpty() ? QString() : UniversalDateFormatter::format(date, QStringLiteral("yyyy-MM-dd"));
        }
        return *cached;
    }

    SystematicReturnPopupModel &m_model;
    mutable QList<std::optional<QString>> m_expiry;
    QStringList m_messages;
};

// The Return Quant. cell: a box with the entry and its message under it; the
// line being edited gets a field that takes a whole number only.
class ReturnQuantityDelegate : public QStyledItemDelegate {
public:
    explicit ReturnQuantityDelegate(SystematicReturnInputPopup *popup) : QStyledItemDelegate(popup), m_popup(popup) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *field = new QLineEdit(parent);
        field->setObjectName(QStringLiteral("returnQuantityField"));
        // Optional minus and digits; nine digits keep every entry a readable whole number.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,9}")), field));
        // eventFilter() reads this back to tell handleKey() which line a key came from.
        field->setProperty("optionRow", index.row());
        const QPersistentModelIndex at(index);
        QPointer<SystematicReturnInputPopup> popup(m_popup);
        // textEdited comes from typing and not from setText(), so setEditorData() cannot loop back
        // into this handler. The handler outlives the call that made it, hence the guarded popup
        // and the persistent index.
        QObject::connect(field, &QLineEdit::textEdited, field, [popup, at](const QString &text) {
            if (!popup || !at.isValid())
                return;
            // The model is written first because onEntryEdited() judges the row by the text stored
            // there.
            popup->m_model->setData(at, text, Qt::EditRole);
            popup->onEntryEdited(at.row());
        });
        return field;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *field = qobject_cast<QLineEdit *>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        // Each keystroke goes to the model and its change signal can come back here; setting an
        // equal text again would throw the cursor to the end while the user types.
        if (field && field->text() != text)
            field->setText(text);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *field = qobject_cast<QLineEdit *>(editor))
            model->setData(index, field->text(), Qt::EditRole);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(fieldRect(option.rect));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != QuantityCol) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The same rectangle updateEditorGeometry() gives the real field, so a line does not shift
        // when its field opens or closes.
        const QRect box = fieldRect(option.rect);
        painter->save();
        painter->setPen(QColor(0xBDBDBD));
        painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(box.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
        const QString message = index.data(SystematicReturnTableModel::MessageRole).toString();
        if (!message.isEmpty()) {
            painter->setPen(kErrorColour);
            // QRect::bottom() is top + height - 1. In a line of 80 starting at 0 the box covers 4
            // to 39, so the message starts at 41 with 38 pixels; in a line of 44 just 2 would be
            // left, which is why validateForm() raises the line.
            const QRect below(box.left(), box.bottom() + 2, option.rect.right() - box.left(),
                              option.rect.bottom() - box.bottom() - 2);
            painter->drawText(below, Qt::AlignTop | Qt::AlignLeft, message);
        }
        painter->restore();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The popup's keys come before the view's own editing keys.
        if (event->type() == QEvent::KeyPress && m_popup) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Left to the base class, Tab, Enter and Escape would commit or close the editor. Keys
            // that handleKey() declines, such as digits, go on as usual.
            if (m_popup->handleKey(key, watched->property("optionRow").toInt()))
                return true;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    QRect fieldRect(const QRect &cell) const
    {
        // The popup's field width, cut to the cell less its margins and never under 24. With a
        // field width of 150, a cell of 200 gives 150 and a cell of 100 gives 92. The height comes
        // from kRowHeight and not from the cell, which leaves the room below for the message.
        const int width = qMax(24, qMin(cell.width() - 2 * kFieldMargin, m_popup ? m_popup->m_fieldWidth : cell.width()));
        return {cell.left() + kFieldMargin, cell.top() + kFieldMargin, width, kRowHeight - 2 * kFieldMargin};
    }

    QPointer<SystematicReturnInputPopup> m_popup;
};

SystematicReturnInputPopup::SystematicReturnInputPopup(SystematicReturnController *state, OnSubmit onSubmit,
                                                       QWidget *context)
    : OverlayDialog(context), m_state(state), m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("systematicReturnPopup"));
    setDismissOnOutsideClick(false);
    // The popup becomes the owner here: the caller makes the state with new and does not delete
    // it.
    m_state->setParent(this);

    DialogCard frame = DialogCard::raised(QStringLiteral("systematicReturnCard"), Qt::white, 12,
                                          QMargins(20, 16, 20, 16), 12);
    frame.card->setElevation(0);
    QWidget *card = frame.card;
    auto *title = new QLabel(QStringLiteral("Select Return Quantities"), card);
    title->setObjectName(QStringLiteral("systematicReturnTitle"));
    TextStyle titleStyle;
    titleStyle.size = 20;
    titleStyle.weight = 700;
    titleStyle.applyTo(title);
    m_close = frame.addClosableTitle(title, QStringLiteral("systematicReturnClose"));
    // Keeps the close button out of the focus order, which runs through the fields and "Return"
    // alone.
    m_close->setFocusPolicy(Qt::NoFocus);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);

    m_model = new SystematicReturnTableModel(m_state->popupModel(), this);
    m_table = new QTableView(card);
    m_table->setObjectName(QStringLiteral("systematicReturnTable"));
    m_table->setModel(m_model);
    m_table->setItemDelegateForColumn(QuantityCol, new ReturnQuantityDelegate(this));
    // The view opens no editor by itself; returnQuantityField() does, and so it can keep track of
    // the one open line in m_fieldRow.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->hide();
    // Line heights change through validateForm() alone, never by dragging or by content.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setMinimumSectionSize(16);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The viewport is watched rather than the popup, because a vertical scroll bar can narrow it
    // while the popup keeps its size.
    m_table->viewport()->installEventFilter(this);
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == QuantityCol)
            focusField(index.row());
    });
    frame.column->addWidget(m_table);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_return = new CallToActionButton(
        QStringLiteral("Return"), false, true, 120, 40,
        [self = QPointer<SystematicReturnInputPopup>(this)]() -> QCoro::Task<void> {
            if (self)
                self->pressReturn();
            co_return;
        },
        QStringLiteral("systematicReturnButton"), QColor(AppColors::teal), false, card);
    // QDialog would otherwise let Enter press this button from elsewhere in the popup.
    m_return->setAutoDefault(false);
    m_return->setDefault(false);
    m_return->installEventFilter(this);
    buttons->addWidget(m_return);
    frame.column->addLayout(buttons);
    setCard(card);
    // Focus given to the popup itself lands on "Return" until showEvent() moves it to the first
    // field.
    setFocusProxy(m_return);
}

int SystematicReturnInputPopup::rowCount() const
{
    return m_model->rowCount();
}

// More than a getter: it moves the single editor to the row, closes the one before and scrolls the
// row into view. A row out of range gives null and changes nothing.
QLineEdit *SystematicReturnInputPopup::returnQuantityField(int row)
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    const QModelIndex at = m_model->index(row, QuantityCol);
    if (m_fieldRow != row) {
        // Both are read before m_fieldRow changes, since currentField() finds the old field
        // through it.
        QLineEdit *previous = currentField();
        const int previousRow = m_fieldRow;
        m_table->openPersistentEditor(at);
        m_fieldRow = row;
        // The keys move before the old field goes, so it leaves while the view still owns it.
        if (previous && previous->hasFocus())
            if (QWidget *field = m_table->indexWidget(at))
                field->setFocus(Qt::TabFocusReason);
        if (previous)
            m_table->closePersistentEditor(m_model->index(previousRow, QuantityCol));
    }
    m_table->scrollTo(at);
    return qobject_cast<QLineEdit *>(m_table->indexWidget(at));
}

QLineEdit *SystematicReturnInputPopup::currentField() const
{
    if (m_fieldRow < 0 || m_fieldRow >= m_model->rowCount())
        return nullptr;
    return qobject_cast<QLineEdit *>(m_table->indexWidget(m_model->index(m_fieldRow, QuantityCol)));
}

void SystematicReturnInputPopup::focusField(int row)
{
    QLineEdit *field = returnQuantityField(row);
    if (!field)
        return;
    // returnQuantityField() has already moved the focus if the previous field had it.
    if (!field->hasFocus())
        field->setFocus(Qt::TabFocusReason);
    // With the whole entry selected, the first digit typed replaces the "0" filled in by
    // showEvent().
    field->selectAll();
}

// Checks every line without stopping at the first bad one, so all messages appear at once. The
// messages stay in the table model, where pressReturn() looks for the line to go to; pressReturn()
// does not call this itself but hands the popup to the submit callback.
bool SystematicReturnInputPopup::validateForm()
{
    QStringList messages;
    messages.reserve(rowCount());
    bool valid = true;
    for (const InventoryReturnOptionRow &row : std::as_const(m_state->popupModel().optionRows)) {
        messages.append(row.validationMessage());
        valid = valid && messages.last().isEmpty();
    }
    // Only lines whose message changed are resized, to 80 with a message and back to 44 without.
    for (int row : m_model->setMessages(messages))
        m_table->verticalHeader()->resizeSection(row, messages[row].isEmpty() ? kRowHeight
                                                                              : kRowHeight + kMessageHeight);
    return valid;
}

QString SystematicReturnInputPopup::validationMessage(int row) const
{
    return m_model->message(row);
}

void SystematicReturnInputPopup::pressReturn()
{
    const QPointer<SystematicReturnInputPopup> self(this);
    const SystematicReturnPopupModel &model = m_state->popupModel();
    const bool taken = m_onSubmit && m_onSubmit(model.optionRows, model.gridRowIndex, this);
    // The callback may close or even delete the popup, so self is tested before result() or
    // isVisible() touches the object. Past this point the submit was refused and the popup is
    // still open.
    if (!self || taken || result() == QDialog::Accepted || !isVisible())
        return;
    // The keys go to the first entry that needs changing.
    for (int row = 0; row < rowCount(); ++row) {
        if (!m_model->message(row).isEmpty()) {
            focusField(row);
            return;
        }
    }
}

// A warning only: the entry stays as typed, and the flash is asked for again at each edit that
// leaves it above the available quantity.
void SystematicReturnInputPopup::onEntryEdited(int row)
{
    const QList<InventoryReturnOptionRow> &rows = m_state->popupModel().optionRows;
    if (row >= 0 && row < rows.size() && rows[row].exceedsAvailable())
        showWarningFlashBar(this, kAboveInventoryFlash);
}

// fieldRow is the line the key came from, or negative for the "Return" button; true means the key
// is used up. With three lines Tab goes 0, 1, 2, "Return" and back to 0, and Shift+Tab runs the
// same ring backwards. With no lines last is -1, and focusField() ignores it.
bool SystematicReturnInputPopup::handleKey(QKeyEvent *event, int fieldRow)
{
    const int last = rowCount() - 1;
    const bool onButton = fieldRow < 0;
    switch (event->key()) {
    case Qt::Key_Tab:
        if (event->modifiers() & Qt::ShiftModifier) {
            if (onButton)
                focusField(last);
            else if (fieldRow > 0)
                focusField(fieldRow - 1);
            else
                m_return->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        if (!onButton && fieldRow < last)
            focusField(fieldRow + 1);
        else if (!onButton)
            m_return->setFocus(Qt::TabFocusReason);
        else
            focusField(0);
        return true;
    // Qt usually reports Shift+Tab as this key of its own; the Shift branch above covers a Tab
    // that arrives with the modifier.
    case Qt::Key_Backtab:
        if (onButton)
            focusField(last);
        else if (fieldRow > 0)
            focusField(fieldRow - 1);
        else
            m_return->setFocus(Qt::BacktabFocusReason);
        return true;
    case Qt::Key_Down:
        if (!onButton && fieldRow < last)
            focusField(fieldRow + 1);
        // In a field the arrows are used up even at the first or last line, so the focus stays
        // there; on the button they are passed on.
        return !onButton;
    case Qt::Key_Up:
        if (!onButton && fieldRow > 0)
            focusField(fieldRow - 1);
        return !onButton;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter walks down the lines and submits from the last one: with three lines it goes 0, 1,
        // 2, then submit.
        if (onButton || fieldRow >= last)
            pressReturn();
        else
            focusField(fieldRow + 1);
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return false;
    }
}

bool SystematicReturnInputPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_return && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event), -1) || OverlayDialog::eventFilter(watched, event);
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::Resize)
        applyColumnWidths();
    return OverlayDialog::eventFilter(watched, event);
}

void SystematicReturnInputPopup::keyPressEvent(QKeyEvent *event)
{
    // Enter submits only on "Return" or in the last field, never as a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted so that the key ends here and is not passed on to a parent widget.
        event->accept();
        return;
    }
    OverlayDialog::keyPressEvent(event);
}

// Each width is rounded down and the last column takes the rest, so no gap is left at the right. A
// viewport of 575 gives 41, 102, 102, 61 and 123, which is 429, and the last column gets 146.
void SystematicReturnInputPopup::applyColumnWidths()
{
    const int total = m_table->viewport()->width();
    int used = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        const int width = c == ColumnCount - 1 ? total - used : total * kWidthShares[c] / 28;
        m_table->horizontalHeader()->resizeSection(c, qMax(width, 16));
        used += width;
    }
}

void SystematicReturnInputPopup::layoutCard()
{
    if (m_table && card()) {
        const QSizeF area = areaSize();
        // Two fifths of the area, at most 800: an area 1500 wide gives a card of 600, one of 2400
        // gives 800 instead of 960. These sizes are set before the base class does its own layout
        // below.
        card()->setFixedWidth(qMin(800, qRound(area.width() * 0.4)));
        m_table->setFixedHeight(qRound(area.height() / 2));
        m_fieldWidth = qRound(area.width() / 10);
    }
    OverlayDialog::layoutCard();
}

void SystematicReturnInputPopup::showEvent(QShowEvent *event)
{
    OverlayDialog::showEvent(event);
    // After the first frame: empty entries read "0" and the keys go to the first field.
    QTimer::singleShot(0, this, [self = QPointer<SystematicReturnInputPopup>(this)] {
        if (!self)
            return;
        // A popup can be shown more than once. The zeros are filled in the first time only, so an
        // entry the user has cleared is not overwritten later, while the focus goes to the first
        // field each time.
        if (!self->m_shownOnce) {
            self->m_shownOnce = true;
            self->m_state->popupModel().fillEmptyEntries();
            self->m_model->entriesChanged();
        }
        if (self->isVisible())
            self->focusField(0);
    });
}

QCoro::Task<bool> showSystematicReturnPopup(PurchaseReturnController &controller, int rowIndex, QJsonArray history,
                                            QWidget *context)
{
    // The submit callback runs while this coroutine is suspended, when the controller may already
    // be gone. It therefore holds this guarded pointer, and a missing controller counts as a
    // refused submit.
    const QPointer<PurchaseReturnController> owner(&controller);
    const QPointer<QWidget> page(context);
    SystematicReturnPopupModel model(rowIndex);
    if (!model.initModelFromPurchaseHistory(history)) {
        // No popup over a history that cannot be read; the row stays a manual return.
        QStringList &errors = controller.model().errorList;
        // The list keeps one copy of this message however often the history fails to read.
        if (!errors.contains(PurchaseReturnController::kHistoryFailed))
            errors.append(PurchaseReturnController::kHistoryFailed);
        controller.notifyListeners();
        showWarningFlashBar(context, PurchaseReturnController::kHistoryFailed);
        co_return false;
    }
    auto *state = new SystematicReturnController(std::move(model));
    const QPointer<SystematicReturnInputPopup> popup(new SystematicReturnInputPopup(
        state,
        [owner](QList<InventoryReturnOptionRow> rows, int gridRowIndex, SystematicReturnInputPopup *shown) {
            return owner && owner->onSubmitSystematicReturnPopup(std::move(rows), gridRowIndex, shown);
        },
        page.data()));
    const std::optional<int> result = co_await awaitDialog(popup.data());
    // The popup may have been deleted while the coroutine waited, for example together with its
    // page, so the pointer is tested again.
    if (popup)
        popup->deleteLater();
    // A wait that ends without a result counts the same as a cancelled popup.
    co_return result && *result == QDialog::Accepted;
}
