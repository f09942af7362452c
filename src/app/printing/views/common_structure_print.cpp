/*
 * Shows a bill as a scrolling preview page with buttons to print, share, save as PDF and close.
 * The constructor builds the lasting frame, and buildView replaces the bill sections inside it
 * when the size changes or the shared PrintPreviewController announces something. A click goes
 * through press, which admits one action at a time to the coroutine runAction; that one clears the
 * flag, reports a failure and emits actionFinished. The coroutines hold their own bill type and
 * model and reach the page through a QPointer, since it may be gone when they resume.
 */
#include "printing/views/common_structure_print.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/state/shared_states.h"
#include "core/utils/file_handle_api.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "printing/controllers/print_preview_controller.h"
#include "printing/models/abstract_print_data_model.h"
#include "printing/pdf/pdf_generator.h"
#include "printing/views/bill_bottom_section.h"
#include "printing/views/bill_grid_section.h"
#include "printing/views/bill_top_section.h"
#include "printing/views/preview_icon_button.h"
#include "widgets/app_icons.h"
#include "widgets/focus_helper.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace {

const QString kTag = QStringLiteral("PRINT      | ");

// Scrolls the page, but leaves arrows and Escape to the page's button ring.
class PreviewScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    // An ignored key event goes on to the parent widget and so reaches
    // CommonStructurePrint::keyPressEvent. The base class would use up the arrows for scrolling.
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Escape:
            event->ignore();
            return;
        default:
            QScrollArea::keyPressEvent(event);
        }
    }
};

// Used for both the page and the sheet inside it. Neither takes focus, so clicking into them does
// not make them the focus widget in place of a button.
QScrollArea *scrollArea(QWidget *parent)
{
    auto *scroll = new PreviewScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    // The content follows the viewport's width, which suits the missing horizontal bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the background behind the area show through, such as the page's green around the sheet.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// Rethrowing is the way to get at the message inside an exception_ptr. The pointer must not be
// null, which runAction ensures by testing it first.
QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

CommonStructurePrint::CommonStructurePrint(QString billType, std::shared_ptr<const AbstractPrintDataModel> printModel,
                                           QWidget *parent)
    : QWidget(parent), m_billType(std::move(billType)), m_printModel(std::move(printModel))
{
    setObjectName(QStringLiteral("CommonStructurePrint"));
    // The page is the focus scope: it sees every key its buttons leave.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(AppColors::pageGreen));
    setPalette(palette);

    m_pageLayout = new QVBoxLayout(this);
    m_pageLayout->setSpacing(0);
    m_scroll = scrollArea(this);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pageLayout->addWidget(m_scroll);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("previewContent"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);

    // The row is part of the scrolled content, so the buttons move out of view with the page.
    m_buttonRow = new QWidget(content);
    auto *buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    struct Look {
        AppIcons::Kind icon;
        QColor iconColor;
        QColor focusColor;
        double opacity;
        const char *name;
    };
    // The toolkit's blue, green, red and grey.
    const QColor blue(0x2196F3), green(0x4CAF50), red(AppColors::red), grey(0x9E9E9E);
    // The order matters: a button's position in this list becomes its Button value, so the entries
    // have to follow that enum.
    const Look looks[] = {
        {AppIcons::Kind::Print, Qt::black, blue, 0.2, "Print"},
        {AppIcons::Kind::Whatsapp, QColor(0x25D366), green, 0.2, "WhatsApp"},
        {AppIcons::Kind::PdfDocument, red, red, 0.2, "PDF"},
        {AppIcons::Kind::Close, QColor(0x797979), grey, 0.3, "Close"},
    };
    for (const Look &look : looks) {
        auto *b = new PreviewIconButton(AppIcons::icon(look.icon, look.iconColor), 16, look.focusColor, look.opacity,
                                        m_buttonRow);
        b->setObjectName(QString::fromLatin1(look.name));
        b->setAccessibleName(QString::fromLatin1(look.name));
        b->setToolTip(QString::fromLatin1(look.name));
        // The ring's size before the append is this button's position: 0 for Print, 3 for Close.
        // It is captured by value, so each button reports its own.
        const Button which = Button(m_buttonRing.size());
        connect(b, &QAbstractButton::clicked, this, [this, which] { press(which); });
        m_buttonRing.append(b);
        buttons->addWidget(b);
    }
    contentLayout->addWidget(m_buttonRow);

    m_sheet = new QFrame(content);
    m_sheet->setObjectName(QStringLiteral("billSheet"));
    m_sheet->setStyleSheet(QStringLiteral("#billSheet { background: #ffffff; border: 1px solid #000000; }"));
    auto *sheetLayout = new QVBoxLayout(m_sheet);
    // One pixel on each side keeps the scroll area from covering the sheet's border.
    sheetLayout->setContentsMargins(1, 1, 1, 1);
    m_sheetScroll = scrollArea(m_sheet);
    sheetLayout->addWidget(m_sheetScroll);
    contentLayout->addWidget(m_sheet);
    contentLayout->addStretch(1);
    m_scroll->setWidget(content);

    // Whatever the sharing controller announces, the page is drawn again.
    connect(SharedStates::get<PrintPreviewController>(), &PrintPreviewController::changed, this,
            &CommonStructurePrint::buildView);
    // Built at whatever size the widget has before it is placed; resizeEvent builds it again once
    // the real size differs.
    buildView();
}

CommonStructurePrint::~CommonStructurePrint() = default;

// Pushed by name with [bill-type text, the bill model] by the sales hand-off.
static const ScreenRegistration printPreviewRegistration(
    QStringLiteral("CommonStructurePrint"), [](const QVariantList &args) -> QWidget * {
        // The argument has to be stored as exactly this shared_ptr type. A missing argument or one
        // of an unrelated type gives null and ends in the log entry below.
        auto model = args.value(1).value<std::shared_ptr<AbstractPrintDataModel>>();
        if (!model) {
            Logger::writeLog(kTag + QStringLiteral("Error in opening print preview: no bill"));
            return nullptr;
        }
        return new CommonStructurePrint(args.value(0).toString(), std::move(model));
    });

// Returns null after a log entry when there is no navigator or no bill, so callers have to check
// the result.
CommonStructurePrint *CommonStructurePrint::open(const QString &billType,
                                                 std::shared_ptr<const AbstractPrintDataModel> printModel)
{
    Navigator *navigator = GlobalKeyService::navigator();
    if (!navigator || !printModel) {
        Logger::writeLog(kTag + QStringLiteral("Error in opening print preview: ")
                         + (printModel ? QStringLiteral("no page stack") : QStringLiteral("no bill")));
        return nullptr;
    }
    // Created without a parent; closePage later looks for the Navigator as the parent widget.
    auto *page = new CommonStructurePrint(billType, std::move(printModel));
    navigator->push(page);
    return page;
}

// Creates the three sections anew and deletes the old ones, so pointers to earlier sections must
// not be kept across a call. Buttons, sheet and scroll areas stay.
void CommonStructurePrint::buildView()
{
    const QSize window = size();
    // Remembered so that resizeEvent can skip a rebuild for a size already built.
    m_builtSize = window;
    const double w = window.width();
    const double h = window.height();
    // At 1200 by 800 the margin is 0.005 * 2000 = 10, the icons are 20 and the sheet is 784 high.
    const int margin = qRound(0.005 * (w + h));
    m_pageLayout->setContentsMargins(margin, margin, margin, margin);
    for (PreviewIconButton *b : m_buttonRing)
        b->setIconSize(0.01 * (w + h));
    m_sheet->setFixedHeight(qMax(3, qRound(0.98 * h)));

    // Both positions are read before the content is swapped, as the swap can change the scroll
    // ranges and move the bars.
    const int pageScroll = m_scroll->verticalScrollBar()->value();
    const int sheetScroll = m_sheetScroll->verticalScrollBar()->value();
    // The page always scrolls (the sheet alone is 98 % of its height), and the
    // sections get the sheet's inner width as theirs, so that their boxes,
    // fractions of it, fit on the sheet instead of running past its edge.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    // A window 1200 wide with margins of 10 and a scroll bar of 16 gives 1200 - 20 - 16 - 4 =
    // 1160. The height stays the window's own.
    const QSize sections(qMax(1, window.width() - 2 * margin - scrollBar - 4), window.height());
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("billSections"));
    column->setAutoFillBackground(true);
    QPalette white = column->palette();
    white.setColor(QPalette::Window, Qt::white);
    column->setPalette(white);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_top = new BillTopSection(m_billType, *m_printModel, sections, column);
    m_grid = new BillGridSection(m_billType, *m_printModel, sections, column);
    m_bottom = new BillBottomSection(*m_printModel, sections, column);
    layout->addWidget(m_top);
    layout->addWidget(m_grid);
    layout->addWidget(m_bottom);
    layout->addStretch(1);
    // takeWidget gives the old column back to the caller, so it is deleted here, along with its
    // sections. On the first build it returns null, which delete accepts.
    delete m_sheetScroll->takeWidget();
    m_sheetScroll->setWidget(column);
    // A position beyond the range is clamped by the scroll bar, so no check is needed here.
    m_scroll->verticalScrollBar()->setValue(pageScroll);
    m_sheetScroll->verticalScrollBar()->setValue(sheetScroll);
}

void CommonStructurePrint::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilding reads the model and creates all the section widgets again, so an event without a
    // new size is left alone.
    if (size() != m_builtSize)
        buildView();
}

// Focus goes to the Print button on the first show. Later shows, such as coming back from another
// page, leave the focus as it is.
void CommonStructurePrint::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    FocusHelper::requestFocusSafely(m_buttonRing.value(PrintButton));
}

void CommonStructurePrint::keyPressEvent(QKeyEvent *event)
{
    // A held key counts once: a held arrow moves one button on, and its repeats are passed to the
    // parent.
    if (event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        _moveFocus(true);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        _moveFocus(false);
        break;
    case Qt::Key_Escape:
        closePage();
        break;
    // Other keys stay unaccepted, so the parent widgets still get to see them.
    default:
        event->ignore();
        return;
    }
    event->accept();
}

// Moves around the ring and wraps at both ends. Forward from Close is (3 + 1) % 4 = 0, which is
// Print; backward from Print is (0 + 4 - 1) % 4 = 3, which is Close.
void CommonStructurePrint::_moveFocus(bool forward)
{
    const QWidget *focused = QApplication::focusWidget();
    // A click or another focus change does not update m_currentButtonIndex, so the index is first
    // taken from the button that has the focus. If none has it, the last index is used.
    for (int i = 0; i < m_buttonRing.size(); ++i) {
        QWidget *node = m_buttonRing.at(i);
        if (focused && (node == focused || node->isAncestorOf(focused))) {
            m_currentButtonIndex = i;
            break;
        }
    }
    const int count = int(m_buttonRing.size());
    // Adding count before subtracting 1 avoids a negative remainder at index 0.
    m_currentButtonIndex = forward ? (m_currentButtonIndex + 1) % count : (m_currentButtonIndex + count - 1) % count;
    FocusHelper::requestFocusSafely(m_buttonRing.at(m_currentButtonIndex));
}

// Inside a navigator the page is popped when it is the current one and can be popped; otherwise
// nothing happens, so a late call does not remove some other page. Without a navigator the widget
// is simply closed.
void CommonStructurePrint::closePage()
{
    auto *navigator = qobject_cast<Navigator *>(parentWidget());
    if (navigator && navigator->currentPage() == this && navigator->canPop())
        navigator->pop();
    else if (!navigator)
        close();
}

void CommonStructurePrint::press(Button which)
{
    // Tested before the running flag, so the page can be closed while an action is still going on.
    if (which == CloseButton) {
        closePage();
        return;
    }
    // A press while an action runs (a double press, or another button) does nothing.
    if (m_actionRunning)
        return;
    // Set before the action starts. An action that ends without suspending clears the flag before
    // fireAndForget returns, and setting it afterwards would leave the buttons dead.
    m_actionRunning = true;
    fireAndForget(runAction(this, which, m_billType, m_printModel), kTag + QStringLiteral("preview action"));
}

// Works through self, not through the page directly. The text and the shared model are taken by
// value, so they stay alive in the coroutine even after the page is gone.
QCoro::Task<void> CommonStructurePrint::runAction(QPointer<CommonStructurePrint> self, Button which, QString billType,
                                                  std::shared_ptr<const AbstractPrintDataModel> printModel)
{
    std::exception_ptr error;
    try {
        switch (which) {
        case PrintButton:
            co_await _printBill(self, billType, printModel);
            break;
        case WhatsappButton:
            co_await _shareBill(self, billType, printModel);
            break;
        case PdfButton:
            co_await _openPdfBill(self, billType, printModel);
            break;
        // press deals with Close before it gets here; the case completes the switch.
        case CloseButton:
            break;
        }
    } catch (...) {
        // Kept until after the flag is cleared, so the buttons work again by the time the warning
        // shows.
        error = std::current_exception();
    }
    // Tested again after the wait, because the page may have been closed while the action ran.
    if (self)
        self->m_actionRunning = false;
    if (error) {
        const QString what = which == PrintButton      ? QStringLiteral("printing bill")
                             : which == WhatsappButton ? QStringLiteral("sharing bill")
                                                       : QStringLiteral("generating pdf bill");
        const QString shown = which == PrintButton      ? QStringLiteral("Could not print the bill: ")
                              : which == WhatsappButton ? QStringLiteral("Could not share the bill: ")
                                                        : QStringLiteral("Could not save the PDF bill: ");
        const QString reason = failureText(error);
        // Written even when the page is gone, so the failure leaves a trace.
        Logger::writeLog(kTag + QStringLiteral("Error in ") + what + QStringLiteral(": ") + reason);
        showWarningFlashBar(self, shown + reason);
    }
    // Emitted after a failure as well as a success. The flag is already clear, so a connected slot
    // may start the next action.
    if (self)
        Q_EMIT self->actionFinished(which);
}

// An exception from printing is not caught here but passes to runAction, which logs and shows it.
QCoro::Task<void> CommonStructurePrint::_printBill(QPointer<CommonStructurePrint> self, QString billType,
                                                   std::shared_ptr<const AbstractPrintDataModel> printModel)
{
    Logger::writeLog(kTag + QStringLiteral(" printing bill..."));
    // Cancelling the print dialog prints nothing and says nothing.
    co_await pdf_generator::printPDF(billType, printModel, self.data());
}

QCoro::Task<void> CommonStructurePrint::_shareBill(QPointer<CommonStructurePrint> self, QString billType,
                                                   std::shared_ptr<const AbstractPrintDataModel> printModel)
{
    // The page is connected to this same shared controller, so a change announced during the
    // upload rebuilds the sections mid-action. The buttons and the running flag are not touched by
    // that.
    auto *controller = SharedStates::get<PrintPreviewController>();
    co_await controller->triggerBillUploadAndWhatsappMessage(self.data(), printModel, billType);
}

// The two steps fail differently. An exception while generating goes to runAction, whereas a file
// that was written but cannot be opened is reported here, and the action ends as usual.
QCoro::Task<void> CommonStructurePrint::_openPdfBill(QPointer<CommonStructurePrint> self, QString billType,
                                                     std::shared_ptr<const AbstractPrintDataModel> printModel)
{
    Logger::writeLog(kTag + QStringLiteral(" generating pdf bill..."));
    const QString file = co_await pdf_generator::generatePDFDefault(billType, printModel);
    Logger::writeLog(kTag + QStringLiteral(" pdf bill file:") + file);
    if (!co_await FileHandleApi::openFile(file)) {
        // The file stays in Documents; say where.
        Logger::writeLog(kTag + QStringLiteral("Error in opening pdf bill: ") + file);
        showWarningFlashBar(self, QStringLiteral("Could not open the PDF bill. It is saved as ") + file);
    }
}
