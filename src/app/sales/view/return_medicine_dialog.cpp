/*
 * Lets the user enter how much of each earlier batch of a sales row to return, then hands the row
 * on for processing. The constructor builds one line of widgets per entry in the row's
 * returnMedicines, and each edit is checked and written straight back into that entry. Pressing
 * Return therefore only checks that some quantity is set and closes the dialog. show() drives the
 * whole course: it awaits the dialog, makes sure that the tab and row still exist, and runs
 * onPressReturn between switching the tab's loading state on and off.
 */
#include "sales/view/return_medicine_dialog.h"

#include "core/logging/logger.h"
#include "core/state/shared_states.h"
#include "core/utils/dialog_await.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "widgets/buttons/close_icon_button.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/focus_helper.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"
#include "widgets/text/elided_label.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr double kMaxWidth = 700;
constexpr double kWidthFactor = 0.6;
constexpr int kAuxWidth = 60;
constexpr int kRefocusMs = 50;

QLabel *cell(const QString &text, QWidget *parent, bool heading)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    TextStyle{Qt::black, heading ? 14.0 : 13.0, heading ? 700 : 400}.applyTo(label);
    return label;
}

} // namespace

const QString ReturnMedicineDialog::kNothingToReturn = QStringLiteral("Please enter a quantity to return.");

// A null row is replaced by an empty one, so later code can use m_row without testing it.
// m_sellsLoose is read through m_row, which relies on m_row being declared first in the class,
// because members are initialised in declaration order.
ReturnMedicineDialog::ReturnMedicineDialog(double height, double width, std::shared_ptr<SalesGridData> row,
                                           std::shared_ptr<SalesTabModel> tab, QWidget *context)
    : OverlayDialog(context),
      m_height(height),
      m_width(width),
      m_row(row ? std::move(row) : std::make_shared<SalesGridData>()),
      m_tab(tab),
      m_sellsLoose(m_row->selectedItem.sellLoose)
{
    setWindowTitle(QStringLiteral("Return Medicine"));
    setDismissOnOutsideClick(false);

    auto *card = new RoundedFrame;
    card->setObjectName(QStringLiteral("returnMedicineCard"));
    card->setFill(Qt::white);
    card->setBorder(QColor(AppColors::teal), 2);
    card->setRadius(12);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 14, 14);
    column->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    m_title = new ElidedLabel(m_row->selectedItem.medicineName, card);
    m_title->setObjectName(QStringLiteral("returnMedicineTitle"));
    TextStyle{Qt::black, 18, 700}.applyTo(m_title);
    titleRow->addWidget(m_title, 1);
    m_close = closeIconButton(Qt::black, 22, card);
    m_close->setObjectName(QStringLiteral("returnMedicineClose"));
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(m_close);
    column->addLayout(titleRow);

    // Built before m_note and m_return exist, so nothing in buildTable may trigger a handler that
    // uses them.
    column->addWidget(buildTable());

    m_note = new QLabel(card);
    m_note->setObjectName(QStringLiteral("returnMedicineNote"));
    TextStyle{QColor(AppColors::darkRed), 13, 400}.applyTo(m_note);
    m_note->hide();
    column->addWidget(m_note);

    column->addSpacing(24);
    m_return = new FocusableButton(width, height, QColor(AppColors::teal), [this] { pressReturn(); },
                                   QStringLiteral("Return"), false, card);
    m_return->setObjectName(QStringLiteral("returnMedicineReturn"));
    m_return->setMinimumWidth(120);
    column->addWidget(m_return, 0, Qt::AlignRight);
    setCard(card);
}

ReturnMedicineDialog::~ReturnMedicineDialog() = default;

QWidget *ReturnMedicineDialog::buildTable()
{
    auto *table = new QWidget;
    auto *outer = new QVBoxLayout(table);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);

    const QStringList headings = m_sellsLoose
                                     ? QStringList{QStringLiteral("Aux"), QStringLiteral("Batches"),
                                                   QStringLiteral("Bulk"), QStringLiteral("Loose"),
                                                   QStringLiteral("Bulk"), QStringLiteral("Loose")}
                                     : QStringList{QStringLiteral("Aux"), QStringLiteral("Batches"),
                                                   QStringLiteral("Sale Qty."), QStringLiteral("Return Qty.")};
    // Aux has no stretch and stays at its minimum width; the other columns divide the rest. With
    // 600 pixels to share, leaving spacing aside, loose selling gives the batch 200 and the four
    // quantities 100 each, while otherwise each of the three columns gets 200.
    const QList<int> shares = m_sellsLoose ? QList<int>{0, 2, 1, 1, 1, 1} : QList<int>{0, 2, 2, 2};
    // Heading and list are separate grids, so that the heading stays put while the list scrolls;
    // giving both the same column rules is what lines them up.
    auto setColumns = [&](QGridLayout *grid) {
        grid->setColumnMinimumWidth(0, kAuxWidth);
        for (int c = 0; c < shares.size(); ++c)
            grid->setColumnStretch(c, shares.at(c));
    };

    auto *head = new QWidget(table);
    auto *headGrid = new QGridLayout(head);
    headGrid->setContentsMargins(0, 0, 0, 0);
    setColumns(headGrid);
    for (int c = 0; c < headings.size(); ++c) {
        QLabel *label = cell(headings.at(c), head, true);
        if (c == 0)
            label->setFixedWidth(kAuxWidth);
        m_headings.append(label);
        headGrid->addWidget(label, 0, c);
    }
    outer->addWidget(head);

    auto *scroll = new QScrollArea(table);
    scroll->setObjectName(QStringLiteral("returnMedicineList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list takes at most 40% of the given height and scrolls beyond that: 320 for a height of
    // 800, and never a limit under 60.
    scroll->setMaximumHeight(qMax(60, qRound(0.4 * m_height)));
    m_list = new QWidget;
    auto *grid = new QGridLayout(m_list);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(4);
    setColumns(grid);

    const QList<ReturnMedicineModel> &entries = m_row->returnMedicines;
    for (int r = 0; r < entries.size(); ++r) {
        const ReturnMedicineModel &entry = entries.at(r);
        // Entries sit on even grid rows and the separators on the odd rows between them: three
        // entries use rows 0, 2 and 4, with lines on 1 and 3.
        const int gridRow = 2 * r;
        RowWidgets widgets;
        widgets.aux = new QCheckBox(m_list);
        // Each entry must come with its pastBatch set, as it is read here and for the batch number
        // below.
        widgets.aux->setChecked(entry.pastBatch->batchInventory.isAuxSale);
        // Shown, not changed here.
        widgets.aux->setEnabled(false);
        grid->addWidget(widgets.aux, gridRow, 0, Qt::AlignCenter);

        QStringList texts{entry.pastBatch->batchNo, QString::number(entry.returnableBulk)};
        if (m_sellsLoose)
            texts << QString::number(entry.returnableLoose);
        for (int c = 0; c < texts.size(); ++c) {
            QLabel *label = cell(texts.at(c), m_list, false);
            widgets.labels.append(label);
            grid->addWidget(label, gridRow, 1 + c);
        }

        auto makeField = [&](const QString &text, const QString &name) {
            auto *field = new QLineEdit(m_list);
            field->setObjectName(name + QString::number(r));
            field->setAlignment(Qt::AlignCenter);
            field->setInputMethodHints(Qt::ImhDigitsOnly);
            // The text goes in before textChanged is connected. Otherwise a stored quantity would
            // run the change handler while this line is not yet in m_rows and m_note has not been
            // created.
            field->setText(text);
            field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #7F7F7F; border-radius: 4px;"
                                                " background: white; color: black; padding: 3px; }"));
            return field;
        };
        // The fields follow the Aux box and the texts: column 3 with two texts, or column 4 with
        // three, where the loose field then takes column 5. This has to agree with the order of
        // the headings.
        const int firstField = 1 + static_cast<int>(texts.size());
        widgets.bulk = makeField(entry.returnBulkController, QStringLiteral("returnBulk"));
        grid->addWidget(widgets.bulk, gridRow, firstField);
        // The handler keeps the index, not the entry, and uses it for both m_rows and
        // returnMedicines, so the entries must keep their order while the dialog is open.
        connect(widgets.bulk, &QLineEdit::textChanged, this, [this, r](const QString &text) { bulkChanged(r, text); });
        if (m_sellsLoose) {
            widgets.loose = makeField(entry.returnLooseController, QStringLiteral("returnLoose"));
            grid->addWidget(widgets.loose, gridRow, firstField + 1);
            connect(widgets.loose, &QLineEdit::textChanged, this,
                    [this, r](const QString &text) { looseChanged(r, text); });
        }
        if (r + 1 < entries.size()) {
            auto *line = new QFrame(m_list);
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color: #BFBFBF;"));
            grid->addWidget(line, gridRow + 1, 0, 1, static_cast<int>(headings.size()));
        }
        m_rows.append(widgets);
    }
    // The row after the last entry takes up spare height, which keeps a short list at the top
    // instead of spreading its lines apart.
    grid->setRowStretch(2 * static_cast<int>(entries.size()), 1);
    scroll->setWidget(m_list);
    outer->addWidget(scroll);
    return table;
}

// Stores an accepted bulk quantity in the row at once, or resets the field. With 5 returnable, "5"
// is stored, while "6" brings a warning and "0".
void ReturnMedicineDialog::bulkChanged(int row, const QString &text)
{
    if (row < 0 || row >= m_row->returnMedicines.size())
        return;
    ReturnMedicineModel &entry = m_row->returnMedicines[row];
    if (CommonSalesController::convertToInt(text) > entry.returnableBulk) {
        showWarningFlashBar(context(), m_sellsLoose ? QStringLiteral("Cannot return more bulk quantity than bought")
                                                    : QStringLiteral("Cannot return more quantity than bought quantity"));
        // Calls this again with "0", which stores it.
        m_rows.at(row).bulk->setText(QStringLiteral("0"));
        // The nested call has already stored "0"; going on would overwrite it with the refused
        // text.
        return;
    }
    entry.returnBulkController = text;
    m_note->hide();
}

void ReturnMedicineDialog::looseChanged(int row, const QString &text)
{
    if (row < 0 || row >= m_row->returnMedicines.size())
        return;
    ReturnMedicineModel &entry = m_row->returnMedicines[row];
    // Loose is checked against its own limit alone; bulk and loose are not converted into each
    // other. A refused value is reset through a nested call, as in bulkChanged.
    if (CommonSalesController::convertToInt(text) > entry.returnableLoose) {
        showWarningFlashBar(context(), QStringLiteral("Cannot return more loose quantity than bought"));
        m_rows.at(row).loose->setText(QStringLiteral("0"));
        return;
    }
    entry.returnLooseController = text;
    m_note->hide();
}

// One entry with a quantity of at least 1 is enough. Loose counts only if the item sells loose:
// bulk "0" with loose "3" gives true then, and false otherwise, when the dialog offers no loose
// field.
bool ReturnMedicineDialog::hasQuantityToReturn(const SalesGridData &row)
{
    for (const ReturnMedicineModel &entry : row.returnMedicines) {
        if (CommonSalesController::convertToInt(entry.returnBulkController) >= 1)
            return true;
        if (row.selectedItem.sellLoose && CommonSalesController::convertToInt(entry.returnLooseController) >= 1)
            return true;
    }
    return false;
}

void ReturnMedicineDialog::pressReturn()
{
    // Marking the row a return row with no batch to copy would empty it.
    if (!hasQuantityToReturn(*m_row)) {
        m_note->setText(kNothingToReturn);
        m_note->show();
        // The note makes the card taller, and its size was fixed by the last layout, so it has to
        // be measured again.
        layoutCard();
        showWarningFlashBar(context(), kNothingToReturn);
        focusFirstField();
        return;
    }
    // The quantities are already in the row, written by the change handlers, so the code is all
    // that needs to be passed on.
    done(Returned);
}

void ReturnMedicineDialog::layoutCard()
{
    QWidget *c = card();
    if (!c)
        return;
    // Takes 60% of the given width, between 320 and 700: a width of 1000 gives 600, 1400 is capped
    // at 700 and 400 is raised to 320.
    const int w = qMax(320, qRound(qMin(kMaxWidth, kWidthFactor * m_width)));
    c->setFixedWidth(w);
    c->adjustSize();
    // Measured from the size hint, because the card's current height may still be the one fixed by
    // an earlier call. In a dialog 600 high the card may reach 552, and the limit itself does not
    // drop below 200.
    const int h = qMin(c->sizeHint().height(), qMax(200, height() - 48));
    c->setFixedSize(w, qMax(1, h));
    c->move((width() - w) / 2, (height() - c->height()) / 2);
}

void ReturnMedicineDialog::showEvent(QShowEvent *event)
{
    OverlayDialog::showEvent(event);
    focusFirstField();
    // Asked again once the first frame is up.
    QPointer<ReturnMedicineDialog> self(this);
    QTimer::singleShot(kRefocusMs, this, [self] {
        if (self)
            self->focusFirstField();
    });
}

// With no entries there is no field to focus, so the Return button gets it instead.
void ReturnMedicineDialog::focusFirstField()
{
    if (!m_rows.isEmpty())
        FocusHelper::requestFocusSafely(m_rows.first().bulk);
    else
        FocusHelper::requestFocusSafely(m_return);
}

QLineEdit *ReturnMedicineDialog::bulkInput(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).bulk : nullptr;
}

QLineEdit *ReturnMedicineDialog::looseInput(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).loose : nullptr;
}

QCheckBox *ReturnMedicineDialog::auxBox(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).aux : nullptr;
}

// Gives the line's plain labels in column order: batch number, returnable bulk and, for loose
// selling, returnable loose. The typed quantities are not included, and an unknown row gives an
// empty list.
QStringList ReturnMedicineDialog::rowTexts(int row) const
{
    QStringList texts;
    if (row < 0 || row >= m_rows.size())
        return texts;
    for (const QLabel *label : m_rows.at(row).labels)
        texts << label->text();
    return texts;
}

QStringList ReturnMedicineDialog::headings() const
{
    QStringList texts;
    for (const QLabel *label : m_headings)
        texts << label->text();
    return texts;
}

QCoro::Task<void> ReturnMedicineDialog::show(QWidget *context, double height, double width,
                                             std::shared_ptr<SalesGridData> row, std::shared_ptr<SalesTabModel> tab)
{
    // Taken before the shared pointers are moved into the constructor, which leaves the parameters
    // empty. During the wait the coroutine itself keeps neither the tab nor the row alive.
    const std::weak_ptr<SalesTabModel> weakTab = tab;
    const std::weak_ptr<SalesGridData> weakRow = row;
    auto *dialog = new ReturnMedicineDialog(height, width, std::move(row), std::move(tab), context);
    QPointer<ReturnMedicineDialog> guard(dialog);
    const std::optional<int> code = co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
    // Any other way of closing ends here. Nothing is undone: quantities accepted so far remain in
    // the row's entries.
    if (code != Returned)
        co_return;
    // Locking again yields owning pointers that last through the await below, so the tab is still
    // valid when its loading state is switched off. A null tab or row passed in also ends up in
    // the dropped case.
    std::shared_ptr<SalesTabModel> liveTab = weakTab.lock();
    std::shared_ptr<SalesGridData> liveRow = weakRow.lock();
    if (!liveTab || !liveRow) {
        Logger::writeLog(QStringLiteral("SALES      |  return dropped: the tab or its row is gone"));
        co_return;
    }
    // The store is tested before it is asked for the controller. Without one the return still
    // runs, just without the loading state.
    MainSalesControllers *sales = SharedStates::store() ? SharedStates::get<MainSalesControllers>() : nullptr;
    if (sales)
        sales->setLoading(*liveTab, true);
    co_await MainSalesControllers::onPressReturn(liveTab, liveRow);
    if (sales)
        sales->setLoading(*liveTab, false);
}
