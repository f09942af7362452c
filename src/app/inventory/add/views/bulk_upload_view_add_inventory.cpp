/*
 * Builds the collapsible upload panel and runs its three asynchronous steps: choose a column
 * format, choose a file, then turn the file into grid rows. The state lives in the shared page
 * model and the provider; buildView copies it into the widgets, both after a step and when either
 * object signals a change. Button presses start a coroutine that nobody awaits, so the steps hold
 * guarded pointers and check them again after a wait. The order matters: Browse needs a real
 * format, and Process File needs a format and a file.
 */
#include "inventory/add/views/bulk_upload_view_add_inventory.h"

#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "inventory/add/controllers/add_inventory_import.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/views/excel_format_dialog.h"
#include "inventory/controllers/add_inventory_provider.h"
#include "widgets/buttons/common_button.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/focus_helper.h"
#include "widgets/mouse_free_flow.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace InventoryAdd {

namespace {

const QString kInventoryTag = QStringLiteral("INVENTORY  | ");

// Takes the view as a guarded pointer by value, so the coroutine keeps its own copy for as long as
// it runs. Action 0 browses, 1 opens the format dialog and any other number processes the file;
// the bool results of the last two are dropped here.
QCoro::Task<void> run(QPointer<BulkUploadViewAddInventory> view, int action)
{
    if (!view)
        co_return;
    if (action == 0)
        co_await view->browse();
    else if (action == 1)
        co_await view->openFormat();
    else
        co_await view->processFile();
}

} // namespace

// The widgets are made once here and only updated later. The screen measures are used for size
// limits and passed on to the format dialog. The closing buildView call gives the widgets their
// first texts and enabled states, so it must stay after the last widget is created.
BulkUploadViewAddInventory::BulkUploadViewAddInventory(QPointer<AddInventoryModel> page,
                                                       AddInventoryProvider *provider, double screenHeight,
                                                       double width, QWidget *parent)
    : QWidget(parent), m_page(std::move(page)), m_provider(provider), m_screenHeight(screenHeight), m_width(width)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_tab = new QPushButton(this);
    m_tab->setObjectName(QStringLiteral("bulkUploadTab"));
    m_tab->setFlat(true);
    m_tab->setCursor(Qt::PointingHandCursor);
    m_tab->setFocusPolicy(Qt::NoFocus);
    // The click only flips the provider's flag; showing or hiding the panel is left to buildView,
    // which reads that flag.
    connect(m_tab, &QPushButton::clicked, this, [this] {
        if (m_provider)
            m_provider->toggleBulkUploadView();
    });
    column->addWidget(m_tab, 0, Qt::AlignHCenter);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    m_panel = new QScrollArea(this);
    m_panel->setObjectName(QStringLiteral("bulkUploadPanel"));
    m_panel->setFrameShape(QFrame::NoFrame);
    m_panel->setWidgetResizable(true);
    m_panel->setFocusPolicy(Qt::NoFocus);
    // A quarter of the screen height with a floor of 120: a height of 1000 gives 250, while 400
    // would give 100 and is raised to 120. Taller content scrolls.
    m_panel->setMaximumHeight(qMax(120, int(m_screenHeight / 4)));
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setSpacing(10);

    auto *choice = new QHBoxLayout;
    choice->setSpacing(16);
    choice->addWidget(new QLabel(QStringLiteral("Select Format"), content));
    m_formats = new DropdownComboBox(content);
    m_formats->setObjectName(QStringLiteral("selectFormat"));
    m_formats->setMinimumWidth(qMax(160, int(m_width * 0.1)));
    m_formats->installEventFilter(this);
    // activated is sent only when the user picks an entry, not when code changes the index, so
    // buildView's own refill cannot come back here as a choice.
    connect(m_formats, &QComboBox::activated, this, [this](int index) { chooseFormat(m_formats->itemText(index)); });
    choice->addWidget(m_formats);
    auto *fileColumn = new QVBoxLayout;
    fileColumn->setSpacing(2);
    m_fileLine = new QLabel(content);
    m_fileLine->setObjectName(QStringLiteral("chosenFile"));
    m_fileLine->setMinimumWidth(qMax(200, int(m_width * 0.15)));
    m_fileLine->setStyleSheet(QStringLiteral("border-bottom: 1px solid black;"));
    fileColumn->addWidget(m_fileLine);
    auto *hint = new QLabel(QStringLiteral(".xlsx/.xls/.csv extensions are supported"), content);
    hint->setStyleSheet(QStringLiteral("color: grey;"));
    fileColumn->addWidget(hint, 0, Qt::AlignRight);
    choice->addLayout(fileColumn);
    m_browse = new RaisedButton(QStringLiteral("Browse"), content);
    m_browse->setObjectName(QStringLiteral("browseFile"));
    m_browse->setBackground(QColor(AppColors::teal));
    m_browse->setDisabledBackground(Qt::lightGray);
    m_browse->setAction([this] { fireAndForget(run(this, 0), QStringLiteral("Browse")); });
    choice->addWidget(m_browse);
    choice->addStretch();
    rows->addLayout(choice);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_formatButton = new Commonbutton(
        true, false, [this] { fireAndForget(run(this, 1), QStringLiteral("the format button")); },
        QStringLiteral("Create New Format"), content);
    m_formatButton->setObjectName(QStringLiteral("formatButton"));
    buttons->addWidget(m_formatButton);
    m_process = new Commonbutton(
        false, false, [this] { fireAndForget(run(this, 2), QStringLiteral("Process File")); },
        QStringLiteral("Process File"), content);
    m_process->setObjectName(QStringLiteral("processFile"));
    buttons->addWidget(m_process);
    buttons->addStretch();
    rows->addLayout(buttons);

    m_progressRow = new QWidget(content);
    auto *progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->addWidget(new QLabel(QStringLiteral("Fetching Data"), m_progressRow));
    m_progress = new QProgressBar(m_progressRow);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    progress->addWidget(m_progress, 1);
    rows->addWidget(m_progressRow);
    m_panel->setWidget(content);
    column->addWidget(m_panel);

    // Both objects can change without the panel's doing, so each one triggers a full redraw. Qt
    // drops these connections when either end is destroyed.
    if (m_provider)
        connect(m_provider, &ChangeNotifier::changed, this, &BulkUploadViewAddInventory::buildView);
    if (m_page)
        connect(m_page, &ChangeNotifier::changed, this, &BulkUploadViewAddInventory::buildView);
    buildView();
}

// Compares the dropdown name, not the format name that the dialog edits, so typing a name into the
// blank entry does not make it count as a real format before it is saved. Without a page the
// answer is false.
bool BulkUploadViewAddInventory::realFormatChosen() const
{
    return m_page && m_page->selectedExcelFormat.dropdownName != ExcelFormatModel::createNewFormatName();
}

bool BulkUploadViewAddInventory::fileChosen() const
{
    return m_page && !m_page->selectedFileName.isEmpty();
}

// Can be called at any time and any number of times, because it only reads the page and the
// provider. A missing provider counts as closed and not processing.
void BulkUploadViewAddInventory::buildView()
{
    const bool open = m_provider && m_provider->isBulkUploadView();
    const bool processing = m_provider && m_provider->isFileProcessing();
    m_tab->setText(open ? QStringLiteral("Bulk Upload  \u00d7") : QStringLiteral("\u25be  Bulk Upload  \u25be"));
    m_panel->setVisible(open);
    // Without a page only the tab and the panel's visibility are updated; the other widgets keep
    // what they last showed.
    if (!m_page)
        return;
    {
        // Clearing and refilling move the current index on the way; the blocker keeps those
        // passing changes from reaching listeners.
        const QSignalBlocker blocker(m_formats);
        m_formats->clear();
        m_formats->addItems(ExcelFormatModel::getAvailableExcelFormatNameForDropDown(m_page->availableExcelFormats));
        // findText gives -1 for a name that is not in the list, which leaves the dropdown with
        // nothing selected.
        m_formats->setCurrentIndex(m_formats->findText(m_page->selectedFormatName));
    }
    m_fileLine->setText(fileChosen() ? m_page->selectedFileName : QStringLiteral("Choose File"));
    m_fileLine->setStyleSheet(fileChosen() ? QStringLiteral("border-bottom: 1px solid black; color: black;")
                                           : QStringLiteral("border-bottom: 1px solid black; color: grey;"));
    m_browse->setEnabled(realFormatChosen());
    m_formatButton->setText(realFormatChosen() ? QStringLiteral("View Format") : QStringLiteral("Create New Format"));
    m_process->setEnabled(fileChosen() && realFormatChosen());
    m_process->setLoading(processing);
    m_progressRow->setVisible(processing);
    // The progress is held as a fraction while the bar runs from 0 to 100; the cast cuts decimals
    // off, so 0.375 shows as 37.
    m_progress->setValue(int(m_page->fileProgress * 100));
}

// The format and its name must be set together: the buttons are enabled by the format's dropdown
// name, while buildView finds the dropdown row by selectedFormatName.
void BulkUploadViewAddInventory::chooseFormat(const QString &name)
{
    if (!m_page)
        return;
    m_page->selectedExcelFormat = AddInventoryImport::getExcelFormatByName(*m_page, name);
    m_page->selectedFormatName = name;
    buildView();
}

QCoro::Task<void> BulkUploadViewAddInventory::browse()
{
    const QPointer<BulkUploadViewAddInventory> self(this);
    co_await AddInventoryImport::pickInventoryFile(m_page, this);
    // The panel may have been destroyed while the file dialog was open; no member may be touched
    // before this check.
    if (!self)
        co_return;
    // Must run before the focus is placed, since it is what brings m_process->isEnabled() up to
    // date with the chosen file.
    buildView();
    // Back from the dialog the keys go on to Process File once a file is chosen, else
    // back to Browse; left alone they would be nowhere.
    FocusHelper::requestFocusSafely(m_process->isEnabled() ? static_cast<QWidget *>(m_process) : m_browse);
    Logger::writeLog(kInventoryTag + QStringLiteral(" setting state for pick excel file"));
}

// A real format opens read-only, the blank entry opens ready for typing. The dialog works on the
// page's selectedExcelFormat, so that has to be in place before it is shown. The result is true
// only when the dialog was accepted after a save.
QCoro::Task<bool> BulkUploadViewAddInventory::openFormat()
{
    if (!m_page)
        co_return false;
    const QPointer<BulkUploadViewAddInventory> self(this);
    const bool real = realFormatChosen();
    if (real) {
        Logger::writeLog(kInventoryTag + QStringLiteral(" user viewing old format"));
        // A fresh copy: edits left by an unsaved opening are dropped.
        m_page->selectedExcelFormat = AddInventoryImport::getExcelFormatByName(*m_page, m_page->selectedFormatName);
    }
    const bool saved = co_await ExcelFormatDialog::show(this, m_page, m_screenHeight, m_width, !real);
    if (!self)
        co_return saved;
    buildView();
    Logger::writeLog(kInventoryTag + QStringLiteral(" setting state for view/create excel format"));
    co_return saved;
}

QCoro::Task<bool> BulkUploadViewAddInventory::processFile()
{
    // Repeats the button's conditions because the method is public and can be called without the
    // button. It also refuses a second run while a file is being processed.
    if (!m_page || (m_provider && m_provider->isFileProcessing()) || !fileChosen() || !realFormatChosen())
        co_return false;
    const QPointer<BulkUploadViewAddInventory> self(this);
    const QPointer<AddInventoryModel> page = m_page;
    // The question is asked only when both conditions hold: with a single row, or with a first row
    // that has no SKU, processing starts at once.
    if (page->rowCount() >= 2 && page->itemsList().at(0).hasSku()) {
        const bool proceed = co_await WarningDialog::show(
            this, QStringLiteral("Data Loss Alert!"),
            QStringLiteral("There is already data present, If you will proceed then data will be lost. Do you still "
                           "want to proceed?"));
        // Either object can disappear while the warning is open, and both are used below.
        if (!page || !self)
            co_return false;
        // Refusing also drops the chosen file, so Process File is disabled until a file is picked
        // again. The grid's rows are left alone.
        if (!proceed) {
            page->selectedFileName.clear();
            buildView();
            co_return false;
        }
    }
    AddInventoryImport::showProgessIndicator(*page);
    buildView();
    const bool replaced = co_await AddInventoryImport::onClickProcessFile(page, m_provider, this);
    // If the panel went away during processing, the result still reaches the caller, but there is
    // nothing left to redraw and no signal is sent.
    if (!self)
        co_return replaced;
    buildView();
    Logger::writeLog(kInventoryTag + QStringLiteral(" setting state process excel file"));
    Q_EMIT rowsImported();
    co_return replaced;
}

bool BulkUploadViewAddInventory::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+B on the dropdown toggles the panel; the event goes on to the screen's own handler.
    if (watched == m_formats && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_B) {
        MouseFreeFlow::ctrlBKey([this] {
            if (!m_provider)
                return;
            m_provider->toggleBulkUploadView();
            // Read after the toggle, so true means the panel was just opened and Browse gets the
            // keys. When it was just closed, the screen is asked to move the focus, because this
            // panel holds no pointer to the grid.
            if (m_provider->isBulkUploadView())
                m_browse->setFocus(Qt::ShortcutFocusReason);
            else
                Q_EMIT focusFirstItemRequested();
        });
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace InventoryAdd
