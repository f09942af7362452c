/*
 * Shows the head of a purchase invoice: supplier, number, date, purchase mode and the row for
 * supplier files and column formats. The values live in the bundle's providers: handlers write
 * edits there, the providers signal a change, and refresh copies the state back into the widgets.
 * Supplier typing waits on a timer, then runSupplierSearch stores the matches in the invoice
 * state, from which the search box reads them. A typed invoice number starts a delayed duplicate
 * check, whose reply counts only if supplier and number are still the same. The widgets must be
 * built before focus is bound and refresh runs.
 */
#include "purchase/views/purchase_invoice_supplier_section.h"

#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/value_parsing.h"
#include "purchase/controllers/excel_format_provider.h"
#include "purchase/controllers/purchase_data_controller.h"
#include "purchase/controllers/purchase_invoice_form_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/controllers/purchase_item_controller.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "purchase/controllers/purchase_supplier_provider.h"
#include "purchase/services/purchase_invoice_services.h"
#include "purchase/views/duplicate_invoice_warning_icon.h"
#include "purchase/views/purchase_message_bar.h"
#include "purchase/views/supplier_suggestions_view.h"
#include "widgets/focus_helper.h"
#include "widgets/app_icons.h"
#include "widgets/buttons/common_button.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/dates/date_picker_dialog.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/search/common_search.h"
#include "widgets/text/elided_label.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

const QString kModuleTag = QStringLiteral("PURCHASE   | ");
const QString kSupplierDetails = QStringLiteral("Supplier Details");

// The search box's own create-new option, which no supplier equals: the
// "+ Create New Supplier" entry is an ordinary suggestion of the section.
SupplierSearchModel noCreateNewSku()
{
    SupplierSearchModel none;
    // The \x01 escape takes in every hex digit that follows it. It ends here because "n" is not
    // one; a text starting with a digit or a letter from a to f would become part of the
    // character.
    none.supplierID = QStringLiteral("\x01no create-new SKU");
    return none;
}

// setText moves the cursor to the end. Leaving an equal text alone lets refresh run after each
// keystroke without pulling the cursor out of the middle of a word.
void setTextKeepingCursor(QLineEdit *field, const QString &text)
{
    if (field->text() == text)
        return;
    // Holds back textChanged, so a value that comes from the state is not taken for new input by a
    // listener of the field.
    const QSignalBlocker block(field);
    field->setText(text);
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A click (a press and its release) on the widget runs the action.
class ClickFilter : public QObject {
public:
    // The target is the filter's parent, so the filter is deleted along with it. That is why
    // callers create one with new and keep no pointer.
    ClickFilter(QWidget *target, std::function<void()> action) : QObject(target), m_action(std::move(action))
    {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // Runs on the release of the left button and ends the event there, so the target does
            // not handle that release as well.
            m_action();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

PurchaseInvoiceSupplierSection::PurchaseInvoiceSupplierSection(PurchaseInvoiceMultiProvider *bundle, int height,
                                                               int width, QWidget *parent)
    : QWidget(parent), m_bundle(bundle), m_height(height), m_width(width)
{
    setObjectName(QStringLiteral("purchaseSupplierSection"));
    const QPointer<PurchaseInvoiceMultiProvider> owner(bundle);
    // The default way into the item grid, used by processFile after a file has filled rows. It
    // holds the bundle weakly and does nothing once that is gone.
    m_focusGrid = [owner] {
        if (owner)
            PurchaseItemController(owner->invoice()).focusOnFirstEmptyRow();
    };
    // One timer is restarted by every keystroke in supplierTextEdited, so a search runs only after
    // typing has paused for kSupplierSearchMs.
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSupplierSearchMs);
    connect(m_searchTimer, &QTimer::timeout, this, &PurchaseInvoiceSupplierSection::runSupplierSearch);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Both parts must exist before bindFocus and refresh, which use their widgets without testing
    // them.
    buildPanel();
    buildCollapsed();
    column->addWidget(m_panel);
    column->addWidget(m_collapsed, 0, Qt::AlignHCenter);

    bindFocus();
    // A change in one of the four providers redraws the whole section. The casts give the list a
    // single element type. The bundle is used here without a test, so it must not be null at
    // construction.
    for (ChangeNotifier *state : {static_cast<ChangeNotifier *>(bundle->invoice()),
                                  static_cast<ChangeNotifier *>(bundle->supplier()),
                                  static_cast<ChangeNotifier *>(bundle->item()),
                                  static_cast<ChangeNotifier *>(bundle->excelFormat())})
        connect(state, &ChangeNotifier::changed, this, &PurchaseInvoiceSupplierSection::refresh);
    refresh();
}

PurchaseInvoiceSupplierSection::~PurchaseInvoiceSupplierSection()
{
    // A waiting duplicate check sits in the invoice state, which may outlive this section, so it
    // has to be cancelled there.
    m_searchTimer->stop();
    if (PurchaseInvoiceProvider *state = invoice())
        state->cancelDuplicateCheck();
}

PurchaseInvoiceProvider *PurchaseInvoiceSupplierSection::invoice() const
{
    return m_bundle ? m_bundle->invoice() : nullptr;
}

PurchaseSupplierProvider *PurchaseInvoiceSupplierSection::supplierState() const
{
    return m_bundle ? m_bundle->supplier() : nullptr;
}

QLineEdit *PurchaseInvoiceSupplierSection::supplierField() const
{
    return m_search->field();
}

DropdownComboBox *PurchaseInvoiceSupplierSection::purchaseModeBox() const
{
    return m_purchaseMode->comboBox();
}

DropdownComboBox *PurchaseInvoiceSupplierSection::formatBox() const
{
    return m_format->comboBox();
}

// Until these are set, uploadInvoice and processFile only write a log line and return.
void PurchaseInvoiceSupplierSection::setFileActions(FileAction pickFile, FileAction processFile)
{
    m_pickFile = std::move(pickFile);
    m_processFile = std::move(processFile);
}

void PurchaseInvoiceSupplierSection::setSizes(int height, int width)
{
    m_height = height;
    m_width = width;
    // The collapsed tab and the progress row take their sizes from these values inside refresh, so
    // new sizes show only after it has run.
    refresh();
}

void PurchaseInvoiceSupplierSection::buildPanel()
{
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("supplierPanel"));
    m_panel->setStyleSheet(QStringLiteral("#supplierPanel { border: 1px solid #c8c8c8; border-radius: 8px; }"));
    m_panel->setFocusPolicy(Qt::NoFocus);
    auto *rows = new QVBoxLayout(m_panel);
    rows->setContentsMargins(12, 8, 12, 4);
    rows->setSpacing(6);

    // Supplier row.
    auto *supplierRow = new QHBoxLayout;
    supplierRow->addWidget(caption(QStringLiteral("Bill From"), m_panel));
    // The callbacks below hold this weak pointer because widgets or coroutines may still call them
    // while the section is going away.
    QPointer<PurchaseInvoiceSupplierSection> self(this);
    auto *search = new CommonSearch<SupplierSearchModel>(
        [self](QString text) -> QCoro::Task<QList<SupplierSearchModel>> {
            if (!self || text.isEmpty() || !self->invoice())
                co_return QList<SupplierSearchModel>();
            // No searching happens here: runSupplierSearch has already put the matches in the
            // state and then calls reloadOptions. If the box asks before the timer has fired, it
            // gets the list of the earlier text.
            const QList<SupplierSearchModel> found = self->invoice()->supplierSearch();
            Logger::writeLog(kModuleTag + QStringLiteral(" Fetching suggestions for: \"") + text + QLatin1Char('"'));
            Logger::writeLog(kModuleTag + QStringLiteral(" Supplier search count: ") + QString::number(found.size()));
            co_return found;
        },
        [](const SupplierSearchModel &supplier) { return supplier.entityName; },
        [self](const SupplierSearchModel &supplier) {
            if (self)
                self->supplierPicked(supplier);
        },
        noCreateNewSku(),
        [this](QWidget *, QLineEdit *field, CommonSearchBase::SubmitAction) -> QWidget * {
            auto *frame = new QFrame;
            frame->setObjectName(QStringLiteral("supplierFieldFrame"));
            frame->setStyleSheet(QStringLiteral("#supplierFieldFrame { border: 1px solid #9e9e9e; border-radius: 4px; }"));
            auto *line = new QHBoxLayout(frame);
            line->setContentsMargins(4, 0, 4, 0);
            field->setFrame(false);
            field->setObjectName(QStringLiteral("supplierField"));
            line->addWidget(field, 1);
            // Created only in this builder, while refresh uses it without a test, so the search
            // box must have run the builder before the first refresh.
            m_gstinSuffix = new QLabel(frame);
            m_gstinSuffix->setObjectName(QStringLiteral("gstinSuffix"));
            m_gstinSuffix->setStyleSheet(QStringLiteral("color: #616161;"));
            line->addWidget(m_gstinSuffix);
            return frame;
        },
        [self](QWidget *context, CommonSearch<SupplierSearchModel>::ChooseFn choose,
               QList<SupplierSearchModel> options) -> QWidget * {
            // Relies on the box passing itself as the context; the highlighted suggestion is read
            // from it.
            auto *box = static_cast<CommonSearchBase *>(context);
            // The list takes 40 percent of the width and 30 percent of the height: 600 by 240 for
            // a section of 1500 by 800. The fixed sizes serve when the section is gone.
            const int width = self ? static_cast<int>(self->m_width * 0.4) : 300;
            const int height = self ? static_cast<int>(self->m_height * 0.3) : 200;
            return new SupplierSuggestionsView(std::move(options), box->highlightedIndex(), std::move(choose), width,
                                               height);
        },
        m_panel);
    m_search = search;
    // textEdited comes only from the user's typing, not from setText, so the texts written by
    // refresh start no search.
    connect(m_search->field(), &QLineEdit::textEdited, this, &PurchaseInvoiceSupplierSection::supplierTextEdited);
    supplierRow->addWidget(m_search, 1);
    m_aux = new QCheckBox(QStringLiteral("Aux"), m_panel);
    m_aux->setObjectName(QStringLiteral("auxCheckBox"));
    // clicked, unlike toggled, is not emitted by setChecked, so only the user's own click reaches
    // auxClicked.
    connect(m_aux, &QCheckBox::clicked, this, &PurchaseInvoiceSupplierSection::auxClicked);
    supplierRow->addWidget(m_aux);
    rows->addLayout(supplierRow);

    auto *rule = new QFrame(m_panel);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    rows->addWidget(rule);

    m_address = new QLabel(m_panel);
    m_address->setObjectName(QStringLiteral("supplierAddress"));
    m_address->setWordWrap(true);
    rows->addWidget(m_address);

    // Invoice row, 3 : 2 : 2 : 2.
    auto *invoiceRow = new QHBoxLayout;
    // Puts a bold caption above a control. The controls are created without a parent and become
    // children of the small box here, which then owns them.
    auto group = [this](const QString &title, QWidget *control) {
        auto *box = new QWidget(m_panel);
        auto *line = new QVBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(2);
        line->addWidget(caption(title, box));
        control->setParent(box);
        line->addWidget(control);
        return box;
    };
    auto *numberBox = new QFrame;
    numberBox->setObjectName(QStringLiteral("invoiceNoFrame"));
    numberBox->setStyleSheet(QStringLiteral("#invoiceNoFrame { border: 1px solid #9e9e9e; border-radius: 4px; }"));
    auto *numberLine = new QHBoxLayout(numberBox);
    numberLine->setContentsMargins(4, 0, 4, 0);
    m_invoiceNo = new QLineEdit(numberBox);
    m_invoiceNo->setObjectName(QStringLiteral("invoiceNoField"));
    m_invoiceNo->setFrame(false);
    numberLine->addWidget(m_invoiceNo, 1);
    m_duplicateIcon = new DuplicateInvoiceWarningIcon(numberBox);
    numberLine->addWidget(m_duplicateIcon);
    // The state gets the number first, because the duplicate check started later by
    // onInvoiceNoChanged reads it from there and not from the field.
    connect(m_invoiceNo, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (PurchaseInvoiceProvider *state = invoice())
            state->setInvoiceNoText(text);
        onInvoiceNoChanged(text);
    });
    invoiceRow->addWidget(group(QStringLiteral("Invoice No"), numberBox), 3);

    m_invoiceDate = new QLineEdit;
    m_invoiceDate->setObjectName(QStringLiteral("invoiceDateField"));
    connect(m_invoiceDate, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (PurchaseInvoiceProvider *state = invoice())
            state->setInvoiceDateText(text);
    });
    // Lets eventFilter see mouse presses on the date field, which open the date picker; typing a
    // date stays possible.
    m_invoiceDate->installEventFilter(this);
    invoiceRow->addWidget(group(QStringLiteral("Invoice Date"), m_invoiceDate), 2);

    SingleSelectOptions outlined;
    outlined.isBoxed = true;
    outlined.isUnderlined = false;
    // "Credit" is only the starting value; refresh replaces it with the mode held by the invoice.
    m_purchaseMode = new CommonSingleSelectDropdown<QString>(
        kPurchaseModes, QStringLiteral("Credit"), [](const QString &mode) { return mode; },
        [self](const std::optional<QString> &mode) {
            if (self && mode)
                self->purchaseModeChosen(*mode);
        },
        outlined);
    m_purchaseMode->setObjectName(QStringLiteral("purchaseMode"));
    invoiceRow->addWidget(group(QStringLiteral("Purchase Mode"), m_purchaseMode), 2);

    auto *statusBox = new QWidget(m_panel);
    auto *statusLine = new QHBoxLayout(statusBox);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->addStretch(1);
    statusLine->addWidget(caption(QStringLiteral("Payment Status:"), statusBox));
    m_paymentStatus = new QLabel(statusBox);
    m_paymentStatus->setObjectName(QStringLiteral("paymentStatus"));
    statusLine->addWidget(m_paymentStatus);
    invoiceRow->addWidget(statusBox, 2);
    rows->addLayout(invoiceRow);

    // File row, while a supplier is chosen.
    m_fileRow = new QWidget(m_panel);
    m_fileRow->setObjectName(QStringLiteral("supplierFileRow"));
    auto *fileLine = new QHBoxLayout(m_fileRow);
    fileLine->setContentsMargins(0, 0, 0, 0);
    fileLine->addWidget(caption(QStringLiteral("Use"), m_fileRow));
    // Starts with no entries, since the choices depend on the supplier. refresh fills them in when
    // one is chosen.
    m_format = new CommonSingleSelectDropdown<QString>(
        {}, std::nullopt, [](const QString &choice) { return choice; },
        [self](const std::optional<QString> &choice) {
            if (self && choice)
                self->formatChosen(*choice);
        },
        outlined, m_fileRow);
    m_format->setObjectName(QStringLiteral("formatChoice"));
    fileLine->addWidget(m_format);
    auto makeButton = [this](const QString &label, AppIcons::Kind icon, const QString &name,
                             std::function<void()> action) {
        auto *button = new RaisedButton(label, m_fileRow);
        button->setObjectName(name);
        button->setIcon(AppIcons::icon(icon, Qt::white));
        button->setAction(std::move(action));
        return button;
    };
    m_view = makeButton(QStringLiteral("View"), AppIcons::Kind::Visibility, QStringLiteral("viewFormat"),
                        [self] { if (self) self->openFormat(false); });
    fileLine->addWidget(m_view);
    m_fileName = new ElidedLabel(QString(), m_fileRow);
    m_fileName->setObjectName(QStringLiteral("supplierFileName"));
    fileLine->addWidget(m_fileName, 1);
    m_createFormat = makeButton(QStringLiteral("Create Format"), AppIcons::Kind::Add, QStringLiteral("createFormat"),
                                [self] { if (self) self->openFormat(true); });
    fileLine->addWidget(m_createFormat);
    m_upload = makeButton(QStringLiteral("Upload Invoice"), AppIcons::Kind::ArrowUpward, QStringLiteral("uploadInvoice"),
                          [self] { if (self) self->uploadInvoice(); });
    fileLine->addWidget(m_upload);
    rows->addWidget(m_fileRow);

    // Progress row: loading, or a file waiting to be processed.
    m_progressRow = new QWidget(m_panel);
    auto *progressLine = new QHBoxLayout(m_progressRow);
    progressLine->setContentsMargins(0, 0, 0, 0);
    m_fetching = new QLabel(QStringLiteral("Fetching Data"), m_progressRow);
    progressLine->addWidget(m_fetching);
    m_progress = new QProgressBar(m_progressRow);
    m_progress->setObjectName(QStringLiteral("fileProgress"));
    // The state gives progress as a fraction from 0 to 1, and a thousand steps keep the bar
    // smooth: 0.375 is shown as 375.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    progressLine->addWidget(m_progress);
    progressLine->addStretch(1);
    m_process = new Commonbutton(false, false,
                                 [self] {
                                     if (self)
                                         fireAndForget(self->processFile(), QStringLiteral("processing a supplier file"));
                                 },
                                 QStringLiteral("Process File"), m_progressRow);
    m_process->setObjectName(QStringLiteral("processFile"));
    progressLine->addWidget(m_process);
    rows->addWidget(m_progressRow);

    m_collapseTab = new QLabel(m_panel);
    m_collapseTab->setObjectName(QStringLiteral("collapseSupplierSection"));
    static_cast<QLabel *>(m_collapseTab)->setPixmap(AppIcons::pixmap(AppIcons::Kind::ChevronUp, 18, Qt::darkGray));
    m_collapseTab->setCursor(Qt::PointingHandCursor);
    new ClickFilter(m_collapseTab, [self] {
        if (self && self->supplierState())
            self->supplierState()->toggleSupplierExpandedView();
    });
    rows->addWidget(m_collapseTab, 0, Qt::AlignHCenter);

    // Only widgets listed here have their keys handled by eventFilter, so a new control in the
    // section must be added to take part in moving by key. For the dropdowns it is the inner combo
    // box that is listed.
    for (QWidget *control : {static_cast<QWidget *>(m_search->field()), static_cast<QWidget *>(m_aux),
                             static_cast<QWidget *>(m_invoiceNo), static_cast<QWidget *>(m_invoiceDate),
                             static_cast<QWidget *>(m_purchaseMode->comboBox()),
                             static_cast<QWidget *>(m_format->comboBox()), static_cast<QWidget *>(m_view),
                             static_cast<QWidget *>(m_upload), static_cast<QWidget *>(m_createFormat),
                             static_cast<QWidget *>(m_process)})
        watchKeys(control);
}

// Builds the small tab shown in place of the panel. It carries the supplier's name, or a general
// title while there is none.
void PurchaseInvoiceSupplierSection::buildCollapsed()
{
    auto *tab = new QFrame(this);
    tab->setObjectName(QStringLiteral("supplierCollapsedTab"));
    tab->setStyleSheet(QStringLiteral("#supplierCollapsedTab { border: 1px solid #c8c8c8; border-radius: 6px; }"));
    tab->setCursor(Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(tab);
    line->setContentsMargins(8, 2, 8, 2);
    auto arrow = [tab] {
        auto *label = new QLabel(tab);
        label->setPixmap(AppIcons::pixmap(AppIcons::Kind::ArrowDownward, 14, Qt::darkGray));
        return label;
    };
    line->addWidget(arrow());
    m_collapsedText = new QLabel(tab);
    m_collapsedText->setObjectName(QStringLiteral("collapsedSupplierText"));
    line->addWidget(m_collapsedText, 1, Qt::AlignCenter);
    line->addWidget(arrow());
    QPointer<PurchaseInvoiceSupplierSection> self(this);
    // The labels inside the tab do not handle the mouse, so clicks on them pass up to the tab and
    // reach this filter too.
    new ClickFilter(tab, [self] {
        if (self)
            self->expandFromTab();
    });
    m_collapsed = tab;
}

// Ties the form's named focus nodes to the real widgets, so other parts can move the focus without
// knowing this section.
void PurchaseInvoiceSupplierSection::bindFocus()
{
    if (!m_bundle)
        return;
    PurchaseInvoiceFormController *form = m_bundle->form();
    form->supplierParentFocus.bind(m_panel);
    form->supplierTextFocus.bind(m_search->field());
    form->auxCheckBox.bind(m_aux);
    form->invoiceNoFocus.bind(m_invoiceNo);
    form->invoiceDateFocus.bind(m_invoiceDate);
    form->paymentModeFocus.bind(m_purchaseMode->comboBox());
    form->ownFormatFocus.bind(m_format->comboBox());
    form->viewFocus.bind(m_view);
    form->uploadFileFocus.bind(m_upload);
    // Only the starting choice: refresh binds this node to the Create Format button while that one
    // is shown.
    form->processFileFocus.bind(m_process);
    // Published last, after all the nodes have been bound to their widgets.
    m_bundle->publishFocusStatics();
}

// Copies the providers' state into every widget. It runs on each notification, so setters that
// restyle or repaint are called only when their value differs.
void PurchaseInvoiceSupplierSection::refresh()
{
    PurchaseInvoiceProvider *state = invoice();
    PurchaseSupplierProvider *section = supplierState();
    // Reading the formats below can change the state and notify, which would call refresh again
    // from inside itself; the flag turns that inner call away.
    if (!state || !section || m_refreshing)
        return;
    m_refreshing = true;
    const bool expanded = section->isSupplierSectionExpanded();
    const bool viewMode = state->isViewMode();
    const SupplierSearchModel &supplier = state->selectedSupplier();

    m_panel->setVisible(expanded);
    m_collapsed->setVisible(!expanded);
    // For 1500 by 800 the tab is 300 by 24. The lower limits keep it readable in small windows: a
    // width of 700 gives 160 and not 140.
    m_collapsed->setFixedSize(qMax(160, static_cast<int>(m_width * 0.2)), qMax(24, static_cast<int>(m_height * 0.03)));
    const QString supplierText = state->supplierSearchTextController();
    m_collapsedText->setText(supplierText.isEmpty() ? kSupplierDetails : supplierText);

    setTextKeepingCursor(m_search->field(), supplierText);
    m_search->field()->setReadOnly(viewMode);
    // The GSTIN is hidden while the purchase is marked Aux. The label is filled all the same, so
    // it is right as soon as it shows.
    m_gstinSuffix->setVisible(!state->isAux());
    m_gstinSuffix->setText(QStringLiteral("(GSTIN:") + supplier.gstin + QLatin1Char(')'));
    {
        const QSignalBlocker block(m_aux);
        m_aux->setChecked(state->isAux());
    }
    m_aux->setEnabled(!viewMode);
    m_address->setText(supplier.supplierAddress());

    setTextKeepingCursor(m_invoiceNo, state->invoiceNoController());
    m_invoiceNo->setReadOnly(viewMode);
    // Set only on a change: each setting restyles the field.
    const QString numberStyle = state->isDuplicateInvoice() ? QStringLiteral("color: red;") : QStringLiteral("color: black;");
    if (m_invoiceNo->styleSheet() != numberStyle)
        m_invoiceNo->setStyleSheet(numberStyle);
    m_duplicateIcon->setWarning(state->isDuplicateInvoice(), state->duplicateInvoiceWarning());
    setTextKeepingCursor(m_invoiceDate, state->invoiceDateController());
    m_invoiceDate->setReadOnly(viewMode);

    if (m_purchaseMode->value() != state->purchaseMode())
        m_purchaseMode->setValue(state->purchaseMode());
    // The dropdowns repaint on every setting, and the suggestion list over them with them.
    if (m_purchaseMode->comboBox()->isReadOnly() != viewMode)
        m_purchaseMode->setReadOnly(viewMode);
    m_paymentStatus->setText(state->paymentStatus());

    // An empty supplier ID means that no supplier is chosen, whatever text the search field holds.
    // The file row depends on the ID alone.
    const bool chosen = !supplier.supplierID.isEmpty();
    m_fileRow->setVisible(chosen);
    QString formatSelected = state->formatSelected();
    if (chosen) {
        const QJsonObject &local = state->excelLocalFormat();
        const QJsonObject &global = state->excelGlobalFormat();
        QStringList choices = ExcelFormatProvider::formatChoices(local, global);
        // A key for what the choices were built from: the supplier and the number of entries in
        // each format. Supplier "S7" with 4 local entries and no global ones gives "S7|4|0".
        const QString formatsFor = supplier.supplierID + QLatin1Char('|') + QString::number(local.size())
            + QLatin1Char('|') + QString::number(global.size());
        ExcelFormatProvider *formats = state->excelFormatProvider();
        // The list is built anew only for another key or when the selected choice is no longer
        // offered. Doing it on every refresh could undo what the user has picked.
        if (formats && (formatsFor != m_formatsFor || !choices.contains(formatSelected))) {
            m_formatsFor = formatsFor;
            choices = formats->getFormatsAvailableList(local, global);
            // Read back from the provider, because building the list can settle on another
            // selection than the one read above.
            formatSelected = formats->formatSelected();
        }
        if (m_format->items() != choices)
            m_format->setItems(choices);
        if (m_format->value() != formatSelected)
            m_format->setValue(formatSelected);
        // Matches by part of the text, so each choice with "Create" in it shows the Create Format
        // button and hides the upload.
        const bool create = formatSelected.contains(QLatin1String("Create"));
        const bool fileChosen = !state->fileName().isEmpty();
        if (m_format->comboBox()->isReadOnly() != viewMode)
            m_format->setReadOnly(viewMode);
        m_view->setVisible(formatSelected != ExcelFormatProvider::kCreatePersonalFormat);
        m_createFormat->setVisible(create);
        // A file can be read only with a format, so the upload needs a local or a global one to
        // exist.
        m_upload->setVisible(!create && (!local.isEmpty() || !global.isEmpty()));
        // A saved purchase shown read-only takes no file and no format change.
        m_view->setEnabled(!viewMode);
        m_createFormat->setEnabled(!viewMode);
        // One file at a time: the upload stays off, with a grey arrow, until the chosen file's
        // name is cleared from the state.
        m_upload->setEnabled(!fileChosen && !viewMode);
        m_upload->setIcon(AppIcons::icon(AppIcons::Kind::ArrowUpward, fileChosen ? Qt::gray : Qt::white));
        m_fileName->setFullText(state->fileName());
    } else {
        // Forgetting the key makes the choices be built again even when the same supplier is
        // chosen next.
        m_formatsFor.clear();
    }

    const bool loading = state->isFileLoading();
    const bool fileChosen = !state->fileName().isEmpty();
    m_progressRow->setVisible(loading || fileChosen);
    m_progressRow->setFixedHeight(qMax(28, static_cast<int>(m_height * 0.04)));
    m_fetching->setVisible(loading);
    m_progress->setVisible(loading);
    m_progress->setFixedWidth(qMax(80, static_cast<int>(m_width * 0.4)));
    // Held between 0 and 1 before scaling, so a value of 1.2 gives 1000 and never leaves the bar's
    // range.
    m_progress->setValue(static_cast<int>(qBound(0.0, state->progressValue(), 1.0) * 1000));
    m_process->setVisible(fileChosen);
    m_process->setEnabled(fileChosen && !viewMode);
    m_process->setLoading(loading);

    // The process control is "Create Format" while that is shown, else "Process File".
    if (m_bundle) {
        PurchaseInvoiceFormController *form = m_bundle->form();
        // isVisibleTo asks whether the button would show if the panel did. isVisible would be
        // false while the section is collapsed or its window not yet shown, and the wrong button
        // would be bound.
        QWidget *process = chosen && m_createFormat->isVisibleTo(m_panel) ? static_cast<QWidget *>(m_createFormat)
                                                                           : static_cast<QWidget *>(m_process);
        // Bound and published again only when the button has changed, not on every notification.
        if (form->processFileFocus.widget() != process) {
            form->processFileFocus.bind(process);
            m_bundle->publishFocusStatics();
        }
    }
    // Must be reached on every path after the flag was set. An early return added above would
    // leave it set and stop all later refreshes.
    m_refreshing = false;
}

QList<SupplierSearchModel> PurchaseInvoiceSupplierSection::searchSuppliers(const QList<SupplierSearchModel> &suppliers,
                                                                           const QString &query)
{
    // An index for this one search, thrown away afterwards. Repeated searches use the overload
    // below with an index that is kept.
    SupplierSearchIndex index;
    return searchSuppliers(index, suppliers, query);
}

QList<SupplierSearchModel> PurchaseInvoiceSupplierSection::searchSuppliers(SupplierSearchIndex &index,
                                                                           const QList<SupplierSearchModel> &suppliers,
                                                                           const QString &query)
{
    // An empty query gives an empty list, without even the entry for a new supplier.
    if (query.isEmpty())
        return {};
    Logger::writeLog(kModuleTag + QStringLiteral(" Searching suppliers with query: \"") + query + QLatin1Char('"'));
    Logger::writeLog(kModuleTag + QStringLiteral(" Available suppliers count: ") + QString::number(suppliers.size()));
    QList<SupplierSearchModel> found = index.matching(suppliers, query);
    Logger::writeLog(kModuleTag + QStringLiteral(" Filtered suppliers count: ") + QString::number(found.size()));
    // The entry for a new supplier comes last and is added even when nothing matches, so three
    // matches give four entries. It has no supplier ID and is recognised later by its name alone.
    SupplierSearchModel createNew;
    createNew.entityName = PurchaseDataController::kCreateNewSupplier;
    found.append(createNew);
    return found;
}

void PurchaseInvoiceSupplierSection::supplierTextEdited(const QString &text)
{
    PurchaseInvoiceProvider *state = invoice();
    if (!state)
        return;
    state->setSupplierSearchText(text);
    if (!text.isEmpty()) {
        // The text is kept for the timer, and start() begins the wait anew. The supplier chosen
        // before is not cleared here while some text remains.
        m_searchText = text;
        m_searchTimer->start();
        return;
    }
    // An emptied field lets the supplier go at once; a search under way still runs.
    state->excelLocalFormat() = QJsonObject();
    state->excelGlobalFormat() = QJsonObject();
    state->setOwnFormatSelected(false);
    state->setFormatSelected(QString());
    state->supplierSearch().clear();
    state->setSelectedSupplier(SupplierSearchModel());
    state->setFileName(QString());
}

void PurchaseInvoiceSupplierSection::runSupplierSearch()
{
    PurchaseInvoiceProvider *state = invoice();
    if (!state)
        return;
    state->setIsSearchLoading(true);
    Logger::writeLog(kModuleTag + QStringLiteral(" Available suppliers list count: ")
                     + QString::number(state->availableSuppliersList().size()));
    // The index member is passed in so that it lasts from one search to the next. The text is the
    // one stored at the last keystroke that left the field not empty.
    state->setSupplierSearch(searchSuppliers(m_searchIndex, state->availableSuppliersList(), m_searchText));
    state->setIsSearchLoading(false);
    // Must follow setSupplierSearch: the box then asks its source again, and that source returns
    // the list just stored.
    m_search->reloadOptions();
}

void PurchaseInvoiceSupplierSection::supplierPicked(const SupplierSearchModel &entry)
{
    QPointer<PurchaseInvoiceSupplierSection> self(this);
    // The choice reads the typed text (the registration form's name) before it is replaced.
    fireAndForget(onSelectSupplier(entry), QStringLiteral("choosing the invoice's supplier"));
    // Choosing a supplier can run other code, so the section and its state are tested again before
    // they are used.
    if (!self || !invoice() || !m_bundle)
        return;
    const bool createNew = entry.entityName == PurchaseDataController::kCreateNewSupplier;
    // The entry for a new supplier leaves the field empty, so its label never stands there as if
    // it were a supplier's name.
    invoice()->setSupplierSearchText(createNew ? QString() : entry.entityName);
    setTextKeepingCursor(m_search->field(), invoice()->supplierSearchTextController());
    if (!createNew)
        m_bundle->form()->invoiceNoFocus.requestFocus(kFocusDelayMs);
}

// The entry is taken by value, since the suggestion list it came from may be gone when the
// coroutine goes on.
QCoro::Task<void> PurchaseInvoiceSupplierSection::onSelectSupplier(SupplierSearchModel entry)
{
    QPointer<PurchaseInvoiceSupplierSection> self(this);
    QPointer<PurchaseInvoiceProvider> state = invoice();
    QPointer<PurchaseSupplierProvider> section = supplierState();
    if (!state || !section)
        co_return;
    // An earlier warning was about the former supplier's invoices, so it is dropped before the new
    // supplier is set.
    state->setIsDuplicateInvoice(false);
    state->setDuplicateInvoiceWarning(QString());
    co_await section->selectSupplier(entry, this);
    if (!self || !state)
        co_return;
    // Covers a number typed before the supplier: onInvoiceNoChanged started no check then, as
    // there was no supplier ID. The entry for a new supplier has no ID either and is left out.
    if (!state->invoiceNoController().trimmed().isEmpty() && !entry.supplierID.isEmpty())
        co_await checkDuplicateInvoice();
}

void PurchaseInvoiceSupplierSection::auxClicked(bool value)
{
    PurchaseInvoiceProvider *state = invoice();
    if (!state || !m_bundle || state->isViewMode())
        return;
    supplierState()->handleAuxCheckboxChange(value);
    // The amounts are calculated after the Aux change has been stored, not before.
    m_bundle->item()->completeCalculation();
}

// Runs on each edit of the number: takes back messages about a missing number and starts the wait
// for the duplicate check anew.
void PurchaseInvoiceSupplierSection::onInvoiceNoChanged(const QString &text)
{
    PurchaseInvoiceProvider *state = invoice();
    if (!state)
        return;
    if (!text.isEmpty()) {
        QStringList &errors = state->validationErrors();
        const qsizetype before = errors.size();
        errors.removeIf([](const QString &message) { return message.contains(QLatin1String("invoice number")); });
        // errors is a reference into the state and is changed in place, so listeners have to be
        // told. They are told only when a message was really removed.
        if (errors.size() != before)
            state->notifyListeners();
    }
    // Cancelled before the tests below, so clearing the number also stops a check that was still
    // waiting.
    state->cancelDuplicateCheck();
    PurchaseMessageBar::hideAll(this);
    // Without a chosen supplier, or with only spaces typed, there is nothing to compare and no
    // timer is started.
    if (state->selectedSupplier().supplierID.isEmpty() || text.trimmed().isEmpty())
        return;
    // The timer has no parent because it is handed to the invoice state, through which
    // onInvoiceNoChanged and the destructor can cancel it. Using this as the connection's context
    // means that a destroyed section is not called.
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setInterval(kDuplicateCheckMs);
    connect(timer, &QTimer::timeout, this,
            [this] { fireAndForget(checkDuplicateInvoice(), QStringLiteral("the duplicate invoice check")); });
    state->setDuplicateCheckTimer(timer);
    timer->start();
}

// Asks the server whether this supplier already has an invoice with this number, and stores the
// answer in the invoice state. It reads both values from there, so it serves the typing timer and
// the choice of a supplier alike.
QCoro::Task<void> PurchaseInvoiceSupplierSection::checkDuplicateInvoice()
{
    QPointer<PurchaseInvoiceSupplierSection> self(this);
    QPointer<PurchaseInvoiceProvider> state = invoice();
    if (!state)
        co_return;
    // Supplier and number are kept as they were sent, to be compared with the state when the reply
    // arrives.
    const QString supplierID = state->selectedSupplier().supplierID;
    // Sent trimmed: " 12" and "12" are one invoice number.
    const QString number = state->invoiceNoController().trimmed();
    if (supplierID.isEmpty() || number.isEmpty())
        co_return;
    QJsonObject query{{QStringLiteral("supplierID"), supplierID}, {QStringLiteral("invoiceNo"), number}};
    // A saved purchase being edited keeps its own number.
    if (state->isPurchaseEdit() && !state->purchaseID().isEmpty())
        query.insert(QStringLiteral("purchaseID"), state->purchaseID());
    // A check that fails is only logged. The user can go on with the invoice, and the warning
    // state is left as it was.
    try {
        const QJsonObject reply = co_await PurchaseInvoiceServices().checkDuplicateInvoice(query, this);
        if (!self || !state)
            co_return;
        // The fields changed meanwhile: the answer is about another invoice.
        if (state->selectedSupplier().supplierID != supplierID || state->invoiceNoController().trimmed() != number) {
            Logger::writeLog(kModuleTag + QStringLiteral(" duplicate check reply for an earlier supplier or number "
                                                         "dropped"));
            co_return;
        }
        const bool isDuplicate = parseBool(reply.value(QStringLiteral("isDuplicate")));
        const QString message = reply.value(QStringLiteral("message")).toString();
        // Stored for a negative answer too, which clears the red number and the icon of an earlier
        // duplicate. The message bar appears only for a real one.
        state->setIsDuplicateInvoice(isDuplicate);
        state->setDuplicateInvoiceWarning(message);
        if (isDuplicate)
            PurchaseMessageBar::show(this, QStringLiteral("Warning: ") + message);
    } catch (const std::exception &error) {
        Logger::writeLog(kModuleTag + QStringLiteral("Error checking duplicate invoice: ")
                         + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> PurchaseInvoiceSupplierSection::pickInvoiceDate()
{
    QPointer<PurchaseInvoiceSupplierSection> self(this);
    QPointer<PurchaseInvoiceProvider> state = invoice();
    if (!state || state->isViewMode())
        co_return;
    // Where the keys go after the picker: the first item row's search field when it has a widget,
    // otherwise the invoice number.
    QWidget *restore = m_invoiceNo;
    if (!state->itemsList().isEmpty() && state->itemsList().first().itemSearchTextFocus.widget())
        restore = state->itemsList().first().itemSearchTextFocus.widget();
    const std::optional<QString> picked = co_await getSelectedDate(this, QDate(2030, 1, 1), QDate(2000, 1, 1), restore);
    // Closing the picker without a choice leaves the date and its validation messages alone.
    if (!self || !state || !picked)
        co_return;
    state->setInvoiceDateText(*picked);
    // Compared in lower case, so "Invoice Date" is found as well as "invoice date". The messages
    // are changed in place, hence the explicit notification after it.
    state->validationErrors().removeIf(
        [](const QString &message) { return message.toLower().contains(QLatin1String("invoice date")); });
    state->notifyListeners();
}

void PurchaseInvoiceSupplierSection::purchaseModeChosen(const QString &mode)
{
    PurchaseInvoiceProvider *state = invoice();
    if (!state || state->isViewMode())
        return;
    state->setPurchaseMode(mode);
    // The status follows from the mode: "Credit" makes the purchase "Unpaid", any other mode
    // "Paid".
    state->setPaymentStatus(mode == QLatin1String("Credit") ? QStringLiteral("Unpaid") : QStringLiteral("Paid"));
}

void PurchaseInvoiceSupplierSection::formatChosen(const QString &choice)
{
    PurchaseInvoiceProvider *state = invoice();
    if (!state || state->isViewMode())
        return;
    Logger::writeLog(kModuleTag + QStringLiteral(" Format selected: ") + choice);
    state->setFormatSelected(choice);
    // This flag, not the text, is what openFormat reads to choose between the supplier's own
    // format and the global one.
    state->setOwnFormatSelected(choice == ExcelFormatProvider::kPersonalFormat);
}

void PurchaseInvoiceSupplierSection::openFormat(bool create)
{
    PurchaseInvoiceProvider *state = invoice();
    if (!state || state->isViewMode())
        return;
    // Stays empty when a format is created. For viewing, the supplier's own format is shown if it
    // is selected and has entries, otherwise the global one.
    QJsonObject shown;
    if (create)
        state->clearExcelFormatData();
    else
        shown = state->ownFormatSelected() && !state->excelLocalFormat().isEmpty() ? state->excelLocalFormat()
                                                                                     : state->excelGlobalFormat();
    if (!m_formatDialog) {
        Logger::writeLog(kModuleTag + QStringLiteral(" no column-format dialog on this screen"));
        return;
    }
    QPointer<PurchaseInvoiceSupplierSection> self(this);
    // The dialog hands the saved format to this callback, possibly much later, so the section is
    // tested first.
    m_formatDialog(this, create, shown, [self](QJsonObject format) {
        if (self)
            self->afterSavingExcelFormat(format);
    });
}

void PurchaseInvoiceSupplierSection::afterSavingExcelFormat(const QJsonObject &format)
{
    PurchaseInvoiceProvider *state = invoice();
    if (!state)
        return;
    // The saved format becomes the supplier's own and is selected. When its number of entries
    // differs from before, refresh sees a new key and builds the choices again.
    state->setExcelLocalFormat(format);
    state->setOwnFormatSelected(true);
    state->setIsExcelFormatSubmitLoading(false);
    refresh();
}

void PurchaseInvoiceSupplierSection::uploadInvoice()
{
    PurchaseInvoiceProvider *state = invoice();
    // The same conditions that disable the button, tested again because this can be reached
    // without a click on it.
    if (!state || state->isViewMode() || !state->fileName().isEmpty())
        return;
    if (!m_pickFile) {
        Logger::writeLog(kModuleTag + QStringLiteral(" no supplier file import on this screen"));
        return;
    }
    fireAndForget(pickAndMoveOn(), QStringLiteral("picking a supplier file"));
}

QCoro::Task<void> PurchaseInvoiceSupplierSection::pickAndMoveOn()
{
    QPointer<PurchaseInvoiceSupplierSection> self(this);
    // A copy kept in the coroutine's frame: if the action is itself a coroutine lambda, its
    // captures live in the function object, which must last until the wait is over even if the
    // section is destroyed.
    FileAction pick = m_pickFile;
    co_await pick(this);
    if (!self)
        co_return;
    // Back from the file dialog the keys go on to Process File, or back to Upload
    // when no file was chosen.
    refresh();
    PurchaseInvoiceProvider *state = invoice();
    // The refresh just above has shown and enabled the process button if a file is there; a hidden
    // or disabled button could not take the focus.
    const QPointer<QWidget> next = state && !state->fileName().isEmpty() ? static_cast<QWidget *>(m_process) : m_upload;
    FocusHelper::requestFocusSafely(next);
    // Asked again once the window is active again after the file dialog.
    QTimer::singleShot(300, this, [self, next] {
        if (self && next && !next->hasFocus())
            FocusHelper::requestFocusSafely(next);
    });
}

QCoro::Task<void> PurchaseInvoiceSupplierSection::processFile()
{
    QPointer<PurchaseInvoiceProvider> state = invoice();
    // The loading test stops a second run on the same file while the first is still going.
    if (!state || state->isViewMode() || state->fileName().isEmpty() || state->isFileLoading())
        co_return;
    // Copied for the same reason as in pickAndMoveOn: the action must outlast the wait.
    FileAction process = m_processFile;
    if (!process) {
        Logger::writeLog(kModuleTag + QStringLiteral(" no supplier file import on this screen"));
        co_return;
    }
    QPointer<PurchaseInvoiceSupplierSection> self(this);
    state->setIsFileLoading(true);
    // The loading flag is cleared after this wait even when the section is gone, since the invoice
    // state may live on and would otherwise show loading for good.
    co_await process(this);
    if (state)
        state->setIsFileLoading(false);
    if (!self || !state)
        co_return;
    // Process File is gone with the file: the keys go on to the rows (the empty
    // one after them), or back to Upload when the grid holds no item.
    const bool anyItem = std::any_of(state->itemsList().cbegin(), state->itemsList().cend(),
                                     [](const PurchaseInvoiceRowData &row) { return !row.skuID.trimmed().isEmpty(); });
    // Rows without a SKU do not count as items, so a grid holding only its empty row sends the
    // focus back to the upload button.
    if (anyItem && m_focusGrid)
        m_focusGrid();
    else
        FocusHelper::requestFocusSafely(m_upload);
}

void PurchaseInvoiceSupplierSection::expandFromTab()
{
    PurchaseSupplierProvider *section = supplierState();
    if (!section || !m_bundle)
        return;
    // The search field is hidden until the panel has opened, so the focus is asked for after a
    // short delay and only if the field can take it by then.
    section->toggleSupplierExpandedView();
    QPointer<PurchaseInvoiceMultiProvider> bundle = m_bundle;
    QTimer::singleShot(kFocusDelayMs, this, [bundle] {
        if (bundle && bundle->form()->supplierTextFocus.canRequestFocus())
            bundle->form()->supplierTextFocus.requestFocus();
    });
}

bool PurchaseInvoiceSupplierSection::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key-down only: a held key moves one cell. Its repeats are swallowed,
        // or the toolkit's own Tab order or a dropdown's arrows would act.
        if (key->isAutoRepeat())
            return isSectionMoveKey(key);
        // Keys that handleKey does not use go on to the control itself, so typing works as usual.
        if (handleKey(qobject_cast<QWidget *>(watched), key))
            return true;
    } else if (watched == m_invoiceDate && event->type() == QEvent::MouseButtonPress) {
        // The press is not swallowed: the date field still gets it and takes the focus while the
        // picker opens.
        fireAndForget(pickInvoiceDate(), QStringLiteral("the invoice date picker"));
    }
    return QWidget::eventFilter(watched, event);
}
