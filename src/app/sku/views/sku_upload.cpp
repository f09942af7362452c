/*
 * Runs the bulk SKU upload screen: a picked .xlsx file is read by a column format into one row
 * model, edited in the grid, then saved as a draft or submitted. The constructor builds the
 * widgets, then starts loading the saved formats and the draft in the background. Long operations
 * are coroutines that set m_busy and sibling flags, and updateButtons turns those flags into
 * widget states. After a wait the screen may be gone, so coroutines test a QPointer to it before
 * touching members again. The migration mode shares this path but fixes the format, ignores failed
 * checks and ends by opening the billing screen.
 */
#include "sku/views/sku_upload.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/navigation/views_transition_controller.h"
#include "core/platform/platform_services.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "sku/models/sku_upload_model.h"
#include "sku/services/sku_upload_reader.h"
#include "sku/services/sku_upload_services.h"
#include "sku/views/sku_custom_dropdown.h"
#include "sku/views/sku_navigation.h"
#include "sku/views/sku_upload_format_dialog.h"
#include "sku/views/sku_upload_grid.h"
#include "widgets/app_icons.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/dropdowns/search_field_drop_down.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantList>
#include <chrono>
#include <QCoroTimer>

const QString SKUUpload::kDraftSaved = QStringLiteral("Draft Saved Successfully");
const QString SKUUpload::kDraftNotSaved = QStringLiteral("Draft could not be saved.");
const QString SKUUpload::kUploaded = QStringLiteral("SKU Uploaded Successfully");
const QString SKUUpload::kUploadFailed = QStringLiteral("Upload failed due to error");
const QString SKUUpload::kBookingFailed = QStringLiteral("Error occured. Please try again later.");
const QString SKUUpload::kMigrationDone =
    QStringLiteral("Congratulations migration is done for this store. Please start with another migration.");

namespace {

// Gives the screen's main buttons one look; the caller adds the action and the layout place. The
// disabled colour matters because updateButtons greys out Process File, Save Draft and Submit, and
// the spinner size is for the loading state it sets on Submit.
RaisedButton *actionButton(const QString &label, const QString &name, QWidget *parent)
{
    auto *button = new RaisedButton(label, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setBackground(QColor(AppColors::teal));
    button->setDisabledBackground(QColor(AppColors::grey));
    TextStyle text;
    text.color = Qt::white;
    text.weight = 700;
    button->setLabelStyle(text);
    button->setSpinnerGeometry(16, 2);
    button->setMinimumWidth(120);
    return button;
}

} // namespace

// Registers the screen by name during static initialisation, so other code can create it without
// including this class. With no arguments, args.value(0) is an invalid QVariant, toBool gives
// false, and the ordinary upload opens.
static const ScreenRegistration skuUploadRegistration(QStringLiteral("SKUUpload"), [](const QVariantList &args) {
    return new SKUUpload(args.value(0).toBool());
});

// The order matters: the picker is built from m_formats, and setPanelOpen and updateButtons use
// widgets made by both build methods, so they run last.
SKUUpload::SKUUpload(bool isMigration, QWidget *parent)
    : QWidget(parent), m_isMigration(isMigration), m_model(new SkuUploadModel(this))
{
    setObjectName(QStringLiteral("SKUUpload"));
    m_formats << migrationSkuProfile();

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("skuUploadBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("Upload SKU's"), body);
    title->setObjectName(QStringLiteral("skuUploadTitle"));
    TextStyle titleStyle;
    titleStyle.size = 20;
    titleStyle.weight = 700;
    titleStyle.applyTo(title);
    column->addWidget(title);

    m_tab = new QPushButton(body);
    m_tab->setObjectName(QStringLiteral("bulkUploadTab"));
    m_tab->setCursor(Qt::PointingHandCursor);
    m_tab->setFlat(true);
    m_tab->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 6px; padding: 8px 14px;"
                                        " font-weight: 700; text-align: left; }"
                                        "QPushButton:focus { border: 2px solid %2; }")
                             .arg(Styles::cssColor(QColor(AppColors::paleGreen)),
                                  Styles::cssColor(QColor(AppColors::focus))));
    // The tab toggles: each click asks for the opposite of the current state.
    connect(m_tab, &QPushButton::clicked, this, [this] { setPanelOpen(!m_panelOpen); });
    column->addWidget(m_tab, 0, Qt::AlignLeft);

    m_panel = buildPanel();
    column->addWidget(m_panel);
    m_gridArea = buildGridArea();
    column->addWidget(m_gridArea, 1);

    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.isNewTempDesign = true;
    // The callback holds a weak pointer, so a search result that arrives after this screen is
    // destroyed is dropped.
    const QPointer<SKUUpload> self(this);
    m_scaffold = new CommonStructureView(
        body,
        [self](QJsonObject record) {
            if (self)
                self->onRecordPicked(record);
        },
        [] {}, QStringLiteral("Sku"), false, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    // Once the grid has been emptied row by row, the stored draft goes too; otherwise the next
    // opening would bring the removed rows back.
    connect(m_model, &SkuUploadModel::lastRowRemoved, this,
            [this] { fireAndForget(deleteTempData(), QStringLiteral("clear the SKU upload draft")); });

    // The list starts with the migration format, then the create entry; the
    // saved formats and the draft follow as they are read. The entry goes in
    // before the load starts: a load that needs no wait would come first.
    m_formats << createNewFormatEntry();
    m_picker->setSuggestions(m_formats);
    fireAndForget(initializeDatabase(), QStringLiteral("SKU upload formats"));
    fireAndForget(fetchDataFromDatabase(), QStringLiteral("SKU upload draft"));

    // m_panelOpen is already false, but the call is still needed: it hides the panel, writes the
    // tab's text and sets the first grid height.
    setPanelOpen(false);
    updateButtons();
}

SKUUpload::~SKUUpload() = default;

// Builds the collapsible part: format picker, file choice, the two format and process buttons and
// the progress row. The widgets that other methods change are kept in members.
QWidget *SKUUpload::buildPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("uploadPanel"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The window is measured once, here, so the picker and file field widths do not follow later
    // resizing. With a window 1000 wide the picker takes its floor of 220, since 18 percent is
    // only 180; at 1600 it gets 288.
    const QSizeF window = Responsive::windowSize(this);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *formatLabel = new QLabel(QStringLiteral("Select Format"), panel);
    formatLabel->setObjectName(QStringLiteral("selectFormatLabel"));
    top->addWidget(formatLabel);
    const QPointer<SKUUpload> self(this);
    m_picker = new SearchFieldDropDown<SkuProfile1>(
        qMax(220.0, window.width() * 0.18), 36, m_formats,
        [self](const SkuProfile1 &profile) {
            if (self)
                self->onFormatPicked(profile);
        },
        panel);
    m_picker->setObjectName(QStringLiteral("formatPicker"));
    top->addWidget(m_picker);
    top->addSpacing(16);
    m_fileField = new QLineEdit(panel);
    m_fileField->setObjectName(QStringLiteral("fileLocation"));
    m_fileField->setPlaceholderText(QStringLiteral("Enter File Location"));
    m_fileField->setMinimumWidth(qMax(240, int(window.width() * 0.22)));
    top->addWidget(m_fileField);
    m_browse = actionButton(QStringLiteral("Browse"), QStringLiteral("browseFile"), panel);
    m_browse->setAction([self] {
        if (self)
            fireAndForget(self->pickInventoryFile(), QStringLiteral("pick SKU upload file"));
    });
    top->addWidget(m_browse);
    top->addStretch();
    column->addLayout(top);

    auto *hint = new QLabel(QStringLiteral("Only excel file with .xlsx extension is supported"), panel);
    hint->setObjectName(QStringLiteral("xlsxHint"));
    column->addWidget(hint);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_viewFormat = actionButton(QStringLiteral("View Format"), QStringLiteral("viewFormat"), panel);
    m_viewFormat->setAction([self] {
        if (self)
            fireAndForget(self->openViewDialog(), QStringLiteral("view SKU upload format"));
    });
    buttons->addWidget(m_viewFormat);
    m_process = actionButton(QStringLiteral("Process File"), QStringLiteral("processFile"), panel);
    m_process->setAction([self] {
        if (self)
            fireAndForget(self->processFile(), QStringLiteral("process SKU upload file"));
    });
    buttons->addWidget(m_process);
    buttons->addStretch();
    column->addLayout(buttons);

    m_processingRow = new QWidget(panel);
    m_processingRow->setObjectName(QStringLiteral("fetchingData"));
    auto *row = new QHBoxLayout(m_processingRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Fetching Data"), m_processingRow));
    m_progressBar = new QProgressBar(m_processingRow);
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_progressBar->setValue(0);
    row->addWidget(m_progressBar, 1);
    // Hidden until processFile sets m_processing; from then on updateButtons decides whether the
    // row shows.
    m_processingRow->hide();
    column->addWidget(m_processingRow);
    return panel;
}

// Builds the part that stays visible whether the panel is open or not: the row grid, Add row, Save
// Draft and Submit.
QWidget *SKUUpload::buildGridArea()
{
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("gridArea"));
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_grid = new SkuUploadGrid(area);
    m_grid->setModel(m_model);
    m_grid->setColumnShares();
    // Rows can be deleted in two ways, by the grid's own request signal and by a click on a cell
    // of the Delete column; both end in deleteRow, which checks the row number.
    connect(m_grid, &SkuUploadGrid::deleteRequested, this, &SKUUpload::deleteRow);
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == SkuUploadModel::Delete)
            deleteRow(index.row());
    });
    column->addWidget(m_grid);

    const QPointer<SKUUpload> self(this);
    m_addRow = new RaisedButton(QStringLiteral("Add row"), area);
    m_addRow->setObjectName(QStringLiteral("addRow"));
    m_addRow->setAutoDefault(false);
    m_addRow->setBackground(Styles::addRowButtonStyle().background);
    m_addRow->setRadius(Styles::addRowButtonStyle().radius);
    m_addRow->setLabelStyle(Styles::addRowButtonTextStyle());
    m_addRow->setAction([self] {
        if (self)
            self->addRow();
    });
    column->addWidget(m_addRow, 0, Qt::AlignLeft);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(12);
    m_saveDraft = actionButton(QStringLiteral("Save Draft"), QStringLiteral("saveDraft"), area);
    m_saveDraft->setAction([self] {
        if (self)
            fireAndForget(self->saveTempData(), QStringLiteral("save SKU upload draft"));
    });
    bottom->addWidget(m_saveDraft);
    m_submit = actionButton(QStringLiteral("Submit"), QStringLiteral("submitUpload"), area);
    m_submit->setAction([self] {
        if (self)
            fireAndForget(self->saveToDatabase(), QStringLiteral("submit SKU upload"));
    });
    bottom->addWidget(m_submit);
    bottom->addStretch();
    column->addLayout(bottom);
    return area;
}

void SKUUpload::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateGridHeight();
    // A widget gets a show event each time it is shown again; the flag gives the tab the focus
    // only the first time, so a later show does not take it from where the user was.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    const QPointer<SKUUpload> self(this);
    // The zero timer puts off the focus change until control is back in the event loop, after the
    // show event has been handled. By then the screen may have been closed or taken down, hence
    // both checks.
    QTimer::singleShot(0, this, [self] {
        if (self && GlobalKeyService::isMounted(QPointer<QWidget>(self.data())))
            self->m_tab->setFocus();
    });
}

void SKUUpload::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateGridHeight();
}

// Gives the grid a fixed share of the window height, larger when the panel is closed. A window
// 1000 high gives 400 with the panel open and 600 with it closed; one 300 high with the panel open
// would give 120, so the floor of 160 applies.
void SKUUpload::updateGridHeight()
{
    const double share = m_panelOpen ? kGridShareOpen : kGridShareClosed;
    const QSizeF window = Responsive::windowSize(this);
    m_grid->setFixedHeight(qMax(160, int(window.height() * share)));
}

void SKUUpload::setPanelOpen(bool open)
{
    // Set first, because updateTab and updateGridHeight both read the flag.
    m_panelOpen = open;
    m_panel->setVisible(open);
    updateTab();
    updateGridHeight();
}

void SKUUpload::updateTab()
{
    const QColor brown(AppColors::brown);
    if (m_panelOpen) {
        m_tab->setText(QStringLiteral("Bulk Upload"));
        m_tab->setIcon(AppIcons::icon(AppIcons::Kind::Close, brown));
        m_tab->setLayoutDirection(Qt::RightToLeft); // the close icon after the text
    } else {
        // The text between two down arrows.
        m_tab->setText(QStringLiteral("\u2193  Bulk Upload  \u2193"));
        m_tab->setIcon(QIcon());
        m_tab->setLayoutDirection(Qt::LeftToRight);
    }
    // Set in both states so that assistive tools read the plain name, without the arrows shown
    // while the panel is closed.
    m_tab->setAccessibleName(QStringLiteral("Bulk Upload"));
}

// Changes m_busy and refreshes the widgets in one step. Callers set the other flags, such as
// m_processing or m_submitting, before this call so that they show at the same time.
void SKUUpload::setBusy(bool busy)
{
    m_busy = busy;
    updateButtons();
}

// The one place where the state flags reach the buttons and the progress row. Code that changes
// m_fileReady, m_processing, m_submitting or m_progress must call this, directly or through
// setBusy, or the screen keeps showing the old state.
void SKUUpload::updateButtons()
{
    m_process->setEnabled(m_fileReady && !m_busy);
    m_saveDraft->setEnabled(!m_busy);
    m_submit->setEnabled(!m_busy);
    m_submit->setLoading(m_submitting);
    m_processingRow->setVisible(m_processing);
    // m_progress runs from 0 to 1 and the bar from 0 to 100. Adding 0.5 rounds to the nearest
    // whole number instead of cutting off: 0.29 times 100 comes out just under 29 in floating
    // point and still shows 29.
    m_progressBar->setValue(int(m_progress * 100 + 0.5));
}

SkuUploadFormatDialog *SKUUpload::openDialog() const
{
    return m_dialog.data();
}

QCoro::Task<void> SKUUpload::initializeDatabase()
{
    const QPointer<SKUUpload> self(this);
    const QList<SkuProfile1> saved = co_await m_formatStore.loadSavedFormats();
    if (!self)
        co_return;
    // The saved formats are appended without looking for duplicates, so a second run would list
    // each of them twice.
    for (const SkuProfile1 &profile : saved)
        m_formats << profile;
    m_picker->setSuggestions(m_formats);
    m_formatsLoaded = true;
}

QCoro::Task<void> SKUUpload::fetchDataFromDatabase()
{
    const QPointer<SKUUpload> self(this);
    Logger::writeLog(QStringLiteral("Fetching draft data"));
    const std::optional<SkuDraft> draft = co_await m_draftStore.fetchDataFromDatabase();
    if (!self)
        co_return;
    // A file read or a row added meanwhile is not overwritten by the old draft.
    if (draft && m_model->rowCount() == 0) {
        m_model->setRows(draft->rows);
        m_fileField->setText(draft->fileName);
    }
    // Set whether or not a draft was found: it means that the look-up is over, not that rows were
    // restored.
    m_draftLoaded = true;
    Q_EMIT operationFinished();
}

void SKUUpload::appendFormat(const SkuProfile1 &profile)
{
    m_formats << profile;
    m_picker->setSuggestions(m_formats);
}

void SKUUpload::setAllSkuFields(const SkuProfile1 &profile)
{
    m_form = profile;
    // The picked format's value for this field is not carried over, so the form, and what
    // saveUploadFormat then stores, has it empty.
    m_form.sourceMedicineName.clear();
}

void SKUUpload::clearAllSkuFields()
{
    m_form = SkuProfile1{};
}

// Stores m_form as it stands, so callers fill the form first. The store returns a profile only
// when the picker list should gain an entry; an empty result leaves the list alone.
QCoro::Task<void> SKUUpload::saveUploadFormat()
{
    const QPointer<SKUUpload> self(this);
    const std::optional<SkuProfile1> added = co_await m_formatStore.saveUploadFormat(m_form);
    if (!self)
        co_return;
    if (added)
        appendFormat(*added);
}

void SKUUpload::onFormatPicked(const SkuProfile1 &profile)
{
    // The create entry is told apart by its name alone, so no real format can use that name. The
    // form is cleared before the dialog is opened because the dialog is built from m_form.
    if (profile.profileName == QLatin1String(kCreateNewFormatName)) {
        clearAllSkuFields();
        fireAndForget(openDefineDialog(), QStringLiteral("define SKU upload format"));
        return;
    }
    setAllSkuFields(profile);
    fireAndForget(saveUploadFormat(), QStringLiteral("save SKU upload format"));
    m_picker->clearFocus();
}

// Builds the define dialog on a copy of the form's values and wires it back: the callback writes
// its form into m_form, and a save request also stores it.
SkuUploadFormatDialog *SKUUpload::buildPopupDialogCustomer()
{
    const QPointer<SKUUpload> self(this);
    auto *dialog = new SkuUploadFormatDialog(this, SkuUploadFormatDialog::Mode::Define, m_form,
                                             [self](const SkuProfile1 &form) {
                                                 if (self)
                                                     self->m_form = form;
                                             });
    connect(dialog, &SkuUploadFormatDialog::saveRequested, this, [this](const SkuProfile1 &form) {
        // Assigned before the save, since saveUploadFormat takes its data from m_form and not from
        // the signal.
        m_form = form;
        fireAndForget(saveUploadFormat(), QStringLiteral("save SKU upload format"));
    });
    return dialog;
}

SkuUploadFormatDialog *SKUUpload::_buildPopupViewFormat()
{
    return new SkuUploadFormatDialog(this, SkuUploadFormatDialog::Mode::View, m_form);
}

QCoro::Task<void> SKUUpload::openDefineDialog()
{
    const QPointer<SKUUpload> self(this);
    SkuUploadFormatDialog *dialog = buildPopupDialogCustomer();
    m_dialog = dialog;
    // The dialog may be destroyed while it is awaited, for instance along with this screen, so it
    // is deleted only if it still exists. deleteLater leaves the deletion to the event loop, as
    // the dialog's own code may still be on the call stack.
    const QPointer<SkuUploadFormatDialog> guard(dialog);
    co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
    if (self)
        self->m_picker->clearFocus();
}

// Shows the form as it is now. No member is used after the wait, so unlike openDefineDialog this
// needs no pointer to the screen.
QCoro::Task<void> SKUUpload::openViewDialog()
{
    SkuUploadFormatDialog *dialog = _buildPopupViewFormat();
    m_dialog = dialog;
    const QPointer<SkuUploadFormatDialog> guard(dialog);
    co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
}

SkuCustomDropdown *SKUUpload::buildCustomDropdown(QStringList items, std::function<void(QString)> onChosen,
                                                  QString value, int width)
{
    // No parent is passed, so the caller has to put the dropdown into a layout or delete it.
    return new SkuCustomDropdown(std::move(items), std::move(onChosen), value, width);
}

QCoro::Task<void> SKUUpload::pickInventoryFile()
{
    const QPointer<SKUUpload> self(this);
    FileDialogService *dialogs = PlatformServices::fileDialogs();
    if (!dialogs)
        co_return;
    const QString path =
        co_await dialogs->openFile(this, QStringLiteral("Choose the SKU file"), QStringLiteral("Excel (*.xlsx)"));
    // An empty path means that nothing was chosen; the earlier pick and its readiness then stay as
    // they were.
    if (!self || path.isEmpty())
        co_return;
    m_pickedFile = path;
    // The field shows only the name, so /data/stock.xlsx appears as stock.xlsx. The full path
    // stays in m_pickedFile, which is what processFile reads.
    m_fileField->setText(QFileInfo(path).fileName());
    m_fileReady = true;
    updateButtons();
}

void SKUUpload::showProgessIndicator()
{
    m_progress = 0.0;
    updateButtons();
    // Raised in steps without waiting: the bar shows full at once.
    for (int step = 1; step <= 10; ++step)
        m_progress = step / 10.0;
    updateButtons();
}

// Reads the picked file into the grid, replacing the rows there. The flags are set before the
// first wait, so a second press meanwhile returns at once. A missing format and a failed read both
// end as an error text, and in either case the existing rows are kept.
QCoro::Task<void> SKUUpload::processFile()
{
    if (m_busy || !m_fileReady)
        co_return;
    const QPointer<SKUUpload> self(this);
    m_fileReady = false;
    m_processing = true;
    setBusy(true);
    showProgessIndicator();
    // The wait returns control to the event loop, so the progress row is painted and stays visible
    // for at least two seconds, even when the file is read quickly.
    co_await QCoro::sleepFor(std::chrono::milliseconds(kProcessPauseMs));
    if (!self)
        co_return;

    // A migration uses its fixed format whatever the picker shows. Otherwise the stored current
    // format applies, which picking a format or saving the define dialog updates.
    std::optional<SkuProfile1> format;
    if (m_isMigration)
        format = migrationSkuProfile();
    else
        format = co_await m_formatStore.currentFormat();
    if (!self)
        co_return;
    std::optional<QString> error;
    if (!format) {
        error = SkuUploadReader::kNoCurrentFormat;
    } else {
        const SkuReadResult result = co_await SkuUploadReader::extractData(m_pickedFile, *format, m_isMigration);
        if (!self)
            co_return;
        if (result.ok())
            m_model->setRows(result.rows);
        else
            error = result.error;
    }
    m_processing = false;
    // A file that could not be read may be read again once put right; a
    // file read is read again only after choosing it anew.
    m_fileReady = error.has_value();
    setBusy(false);
    if (error)
        showWarningFlashBar(this, *error);
    Q_EMIT operationFinished();
}

QCoro::Task<void> SKUUpload::saveTempData()
{
    if (m_busy)
        co_return;
    const QPointer<SKUUpload> self(this);
    setBusy(true);
    // The cell being typed in counts.
    m_grid->setFocus();
    // The rows are read only after the focus has moved to the grid, since that is what ends the
    // edit in an open cell. The field's text is stored beside them and fetchDataFromDatabase puts
    // it back.
    const bool saved = co_await m_draftStore.saveTempData(m_model->rows(), m_fileField->text());
    if (!self)
        co_return;
    setBusy(false);
    if (saved)
        showSuccessFlashBar(this, kDraftSaved);
    else
        showWarningFlashBar(this, kDraftNotSaved);
    Q_EMIT operationFinished();
}

QCoro::Task<void> SKUUpload::deleteTempData()
{
    co_await m_draftStore.deleteTempData();
}

void SKUUpload::addRow()
{
    // The model returns the new row's position, which the grid needs to bring it into view.
    const int row = m_model->addRow();
    m_grid->scrollToAddedRow(row);
}

void SKUUpload::deleteRow(int row)
{
    // Ignores positions outside the model, such as the -1 of an invalid index.
    if (row < 0 || row >= m_model->rowCount())
        return;
    Logger::writeLog(QString::number(row));
    Logger::writeLog(QStringLiteral("Before removal: ") + QString::number(m_model->rowCount()));
    m_model->removeRow(row);
    Logger::writeLog(QStringLiteral("After removal: ") + QString::number(m_model->rowCount()));
}

// Checks the rows, sends them and acts on the result. The grid and draft are cleared only after an
// accepted upload or a completed migration, so after any other result the user can submit the same
// rows again.
QCoro::Task<void> SKUUpload::saveToDatabase()
{
    if (m_busy)
        co_return;
    const QPointer<SKUUpload> self(this);
    // While a booking is pending the rows have already been accepted, so they are not checked
    // again.
    if (!m_bookingPending) {
        int firstInvalid = -1;
        const bool valid = m_model->validateAll(&firstInvalid);
        // A migration goes on despite invalid rows. An ordinary upload stops here, before anything
        // is sent or marked busy, and brings the first invalid row into view.
        if (!valid && !m_isMigration) {
            m_grid->showRow(firstInvalid);
            m_grid->setFocus();
            co_return;
        }
    }
    m_submitting = true;
    setBusy(true);
    // Starts as Failed so that an exception, which is logged below and leaves the value unchanged,
    // ends in the same warning as a reported failure.
    SkuUploadServices::SubmitResult result = SkuUploadServices::SubmitResult::Failed;
    try {
        // The last argument tells the service that only the booking is left to do.
        result = co_await SkuUploadServices::submit(QPointer<QWidget>(this), m_model->rows(), m_isMigration,
                                                    m_bookingPending);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    m_submitting = false;
    setBusy(false);
    using Result = SkuUploadServices::SubmitResult;
    switch (result) {
    case Result::Uploaded:
        m_model->clear();
        m_fileField->clear();
        // The draft is deleted before success is announced, so the uploaded rows are not offered
        // again at the next opening. This is another wait, hence the second check of the screen.
        co_await deleteTempData();
        if (!self)
            co_return;
        showSuccessFlashBar(this, kUploaded);
        break;
    case Result::Refused:
        break; // the response policy has said why; rows and draft stay
    case Result::Failed:
        showWarningFlashBar(this, kUploadFailed);
        break;
    case Result::BookingFailed:
        // The rows were taken: the next Submit books again and sends nothing.
        m_bookingPending = true;
        showWarningFlashBar(this, kBookingFailed);
        break;
    case Result::MigrationCompleted:
        m_bookingPending = false;
        m_model->clear();
        m_fileField->clear();
        co_await deleteTempData();
        if (!self)
            co_return;
        // finishMigration emits operationFinished itself and may replace this screen, so the
        // method returns straight after it instead of reaching the emit at the end.
        finishMigration();
        co_return;
    }
    Q_EMIT operationFinished();
}

void SKUUpload::finishMigration()
{
    // Emitted before navigating, while this screen is certain to be there and its observers can
    // still be told. Without a navigator the screen stays open and only the log records it.
    Q_EMIT operationFinished();
    Navigator *navigator = GlobalKeyService::navigator();
    if (!navigator) {
        Logger::writeLog(QStringLiteral("No navigator to open the billing screen"));
        return;
    }
    QWidget *sales = ScreenFactory::create(QString::fromLatin1(ViewsTransitionController::kSalesScreenRedirection));
    navigator->replaceAll(sales);
    // Shown over the new screen, because a message attached to this one would vanish with it.
    showSuccessFlashBar(sales, kMigrationDone);
}

void SKUUpload::onRecordPicked(const QJsonObject &record)
{
    SkuNavigation::replace(QStringLiteral("ViewSKU"), {record});
}
