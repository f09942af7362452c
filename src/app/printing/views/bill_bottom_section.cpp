/*
 * Builds the strip at the foot of the on-screen bill as a tree of fixed-size widgets. The
 * constructor stores the window size first, because the left and right blocks derive their heights
 * and widths from it, then sets the blocks side by side under a one-pixel line. Each block reads
 * the print model while it is being built, chooses its rows from the bill's flags and takes its
 * looks from PrintStyling for the current store. Heights are budgeted by hand as fractions of the
 * window height, so a change to one part must be balanced in the others.
 */
#include "printing/views/bill_bottom_section.h"

#include "core/calculations/price_calculation_functions.h"
#include "core/session/session_context.h"
#include "core/session/store_details.h"
#include "core/session/store_settings.h"
#include "printing/models/abstract_print_data_model.h"
#include "printing/styling/print_content_customization.h"
#include "printing/styling/print_styling.h"
#include "widgets/text/text_widget.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScrollArea>

namespace {

// Read afresh on each call, so the looks belong to the store that is current while the section is
// being built.
QString storeID() { return SessionContext::currentStoreID; }

QString money(double value) { return PriceCalculationFunctions::applyPrecisionOnStringDouble(value); }

// Only the thickness is fixed; the layout stretches the other direction. Without a parent, the
// frame is owned by whichever widget's layout it is added to.
QFrame *line(Qt::Orientation orientation, QWidget *parent = nullptr)
{
    auto *frame = new QFrame(parent);
    if (orientation == Qt::Horizontal)
        frame->setFixedHeight(1);
    else
        frame->setFixedWidth(1);
    frame->setStyleSheet(QStringLiteral("background: #000000;"));
    return frame;
}

// Creating the layout with an owner installs it there, so the owner must not have a layout yet.
// Margins and spacing are zeroed because the style's defaults would add pixels that the height
// sums in this section do not count.
QVBoxLayout *vbox(QWidget *owner)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// The terms scroll sideways only; keys go on to the page.
class TermsScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    // Qt offers an ignored key event to the parent widget, whereas the base class would use the
    // arrow and page keys for scrolling.
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }
};

} // namespace

QWidget *paymentTextWidget(const QString &label, const QString &value, double width, double height, bool makeBold)
{
    auto *row = new QWidget;
    row->setObjectName(label);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Rounds to whole pixels: a 1000 pixel wide window gives 1, one under 500 gives 0. At 1000 the
    // label box is 120 wide and the value box 100, which with both gaps makes 222 and fits the 232
    // of the right block.
    const int gap = qRound(0.001 * width);
    layout->addStretch(1);
    layout->addSpacing(gap);
    // makeBold sets the weight of both label and value to 700 or 400, whatever weight the store's
    // table holds.
    layout->addWidget(new TextWidget(0.03 * height, 0.12 * width, label + QLatin1Char(':'),
                                     PrintStyling::paymentSectionHeaderStyling(storeID(), makeBold).textStyle()));
    layout->addSpacing(gap);
    layout->addWidget(new TextWidget(0.03 * height, 0.1 * width, value,
                                     PrintStyling::paymentSectionContentStyling(storeID(), makeBold).textStyle()));
    layout->addStretch(1);
    return row;
}

BillBottomSection::BillBottomSection(const AbstractPrintDataModel &printModel, QSize windowSize, QWidget *parent)
    : QWidget(parent), m_w(windowSize.width()), m_h(windowSize.height())
{
    setObjectName(QStringLiteral("BillBottomSection"));
    // A fifth of the window height, for example 160 pixels of 800. The lower bound keeps a tiny
    // window from collapsing the section to nothing.
    setFixedHeight(qMax(3, qRound(0.2 * m_h)));
    QVBoxLayout *outer = vbox(this);
    outer->addWidget(line(Qt::Horizontal, this));
    auto *split = new QHBoxLayout;
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    split->addWidget(leftBlock(printModel));
    split->addWidget(line(Qt::Vertical, this));
    split->addWidget(rightBlock(printModel));
    split->addStretch(1);
    // The split layout has no widget of its own until this call, which also makes the blocks added
    // to it children of this section.
    outer->addLayout(split, 1);
}

QString BillBottomSection::messageLineText(const AbstractPrintDataModel &printModel)
{
    const QString greeting = QStringLiteral("!!! GET WELL SOON !!!");
    // Both conditions must hold before the model is asked for its message: the store's switch is
    // on and the bill is not a return. A sale for which the model has no message still gets the
    // greeting.
    if (PrintContentCustomization::_bool(storeID()) && !printModel.isReturnBill())
        return printModel.getPremiumSavingsMessage().valueOr(greeting);
    return greeting;
}

QWidget *BillBottomSection::leftBlock(const AbstractPrintDataModel &printModel) const
{
    // Needs both flags. A sales return keeps its message line, which then shows the greeting
    // because messageLineText leaves the savings message out on returns.
    const bool purchaseReturn = printModel.isPurchaseBill() && printModel.isReturnBill();
    // One pixel less than the section, for the line the constructor puts on top.
    const double blockHeight = 0.2 * m_h - 1;
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("leftBlock"));
    block->setFixedSize(qMax(1, qRound(0.75 * m_w)), qMax(1, qRound(blockHeight)));
    QVBoxLayout *layout = vbox(block);
    double used = 0;

    if (!purchaseReturn) {
        auto *message = new QWidget(block);
        message->setObjectName(QStringLiteral("messageLine"));
        message->setAutoFillBackground(true);
        QPalette palette = message->palette();
        palette.setColor(QPalette::Window, Qt::white);
        message->setPalette(palette);
        auto *messageLayout = new QHBoxLayout(message);
        messageLayout->setContentsMargins(0, 0, 0, 0);
        // The pixel taken off the height is given to the line below, so the two together fill the
        // 0.05 share added to used.
        messageLayout->addWidget(new TextWidget(0.05 * m_h - 1, 0.75 * m_w, messageLineText(printModel),
                                                PrintStyling::premiumSavingsMessageStyling(storeID()).textStyle(),
                                                Qt::AlignCenter));
        layout->addWidget(message);
        layout->addWidget(line(Qt::Horizontal, block));
        used += qRound(0.05 * m_h);
    }

    // Without a message line the GST box takes over its share, 0.1 instead of 0.05, so the terms
    // start at the same height on either kind of bill.
    const double gstHeight = (purchaseReturn ? 0.1 : 0.05) * m_h;
    auto *gst = new QWidget(block);
    gst->setObjectName(QStringLiteral("gstBox"));
    auto *gstLayout = new QHBoxLayout(gst);
    const int side = qRound(0.01 * m_w);
    const int top = qRound(0.001 * m_h);
    gstLayout->setContentsMargins(side, top, side, top);
    // An auxiliary bill shows an empty GST box rather than none, which keeps the height budget
    // unchanged.
    const QString gstText = printModel.isAuxBill() ? QString() : printModel.getAggregatedGSTInfo().valueOr(QString());
    gstLayout->addWidget(new TextWidget(gstHeight - 2 * top - 1, 0.75 * m_w - 2 * side, gstText,
                                        PrintStyling::gstDetailsStyling(storeID()).textStyle()));
    layout->addWidget(gst);
    layout->addWidget(line(Qt::Horizontal, block));
    used += qRound(gstHeight);

    // With a window height of 1000 the block is 199 high; message and GST use 50 each, or GST
    // alone 100 on a purchase return, leaving 199 - 100 - 2 = 97 for the terms.
    layout->addWidget(terms(qMax(1.0, blockHeight - used - 2)), 1);
    return block;
}

QWidget *BillBottomSection::terms(double height) const
{
    const TextStyle style = PrintStyling::termAndConditionStyling(storeID()).textStyle();
    const int side = qRound(0.005 * (m_w + m_h));
    const QStringList &list = StoreDetails::termsAndCondtion;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("terms"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(side, 0, side, 0);
    layout->setSpacing(0);
    const double width = 0.75 * m_w - 2 * side;
    // With no terms configured, two fixed ones stand in. They carry their numbers in the text and
    // take a third of the height each; the stretches centre them in the rest.
    if (list.isEmpty()) {
        layout->addStretch(1);
        for (const QString &fixed : {QStringLiteral("1. Goods once sold cannot be taken back or exchanged."),
                                     QStringLiteral("2. Insulins & Vaccines will not be taken back.")})
            layout->addWidget(new TextWidget(qMax(1.0, height / 3), width, fixed, style));
        layout->addStretch(1);
        return box;
    }
    // Two rows, filled down the first column, then the next; scrolls sideways.
    auto *grid = new QWidget;
    auto *cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setHorizontalSpacing(0);
    cells->setVerticalSpacing(0);
    const int margin = qRound(0.001 * m_h);
    // Four margins come off because each of the two rows has one above and one below, then 8 more
    // pixels per row. A height of 97 with margin 1 gives (97 - 4) / 2 - 8 = 38.5.
    const double cellHeight = qMax(1.0, (height - 4 * margin) / 2 - 8);
    for (int i = 0; i < list.size(); ++i) {
        auto *cell = new QWidget(grid);
        auto *cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, margin, 0, margin);
        cellLayout->addWidget(new TextWidget(cellHeight, 0.25 * m_w, QString::number(i + 1) + QStringLiteral(". ")
                                                                          + list.at(i),
                                             style));
        // Index 0 goes to row 0, column 0, index 1 below it, and index 3 to row 1, column 1.
        cells->addWidget(cell, i % 2, i / 2);
    }
    auto *scroll = new TermsScrollArea;
    scroll->setObjectName(QStringLiteral("termsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The grid's layout must be complete before this call, since the area does not resize its
    // widget by default. The call also switches on the grid's background fill, so the line turning
    // that off has to come after it.
    scroll->setWidget(grid);
    grid->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFixedWidth(qMax(1, qRound(width)));
    layout->addStretch(1);
    layout->addWidget(scroll, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return box;
}

QWidget *BillBottomSection::rightBlock(const AbstractPrintDataModel &printModel) const
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("rightBlock"));
    block->setFixedSize(qMax(1, qRound(0.232 * m_w)), qMax(1, qRound(0.2 * m_h - 1)));
    QVBoxLayout *layout = vbox(block);

    auto *totals = new QWidget(block);
    totals->setObjectName(QStringLiteral("totals"));
    // Room for four rows of 0.03 each, the most that can appear: Total, You Saved, Round Off and
    // Net Total. A return shows Total and, if there is rounding, Round Off.
    totals->setFixedHeight(qMax(1, qRound(0.12 * m_h)));
    QVBoxLayout *rows = vbox(totals);
    rows->addStretch(1);
    rows->addWidget(paymentTextWidget(QStringLiteral("Total"), money(printModel.getTotalBillAmount()), m_w, m_h));
    if (!printModel.isReturnBill())
        rows->addWidget(paymentTextWidget(QStringLiteral("You Saved"), money(printModel.getTotalSavings()), m_w, m_h));
    if (printModel.isRoundingPresent())
        rows->addWidget(
            paymentTextWidget(QStringLiteral("Round Off"), money(printModel.getRoundingOnNetTotalAmount()), m_w, m_h));
    if (!printModel.isReturnBill())
        rows->addWidget(
            paymentTextWidget(QStringLiteral("Net Total"), money(printModel.getNetTotalAmountCeil()), m_w, m_h, true));
    rows->addStretch(1);
    layout->addWidget(totals);

    layout->addWidget(line(Qt::Horizontal, block));
    auto *signature = new QWidget(block);
    signature->setObjectName(QStringLiteral("signature"));
    QVBoxLayout *signatureLayout = vbox(signature);
    const TextStyle style = PrintStyling::bottomSignatureHeaderStyling(storeID()).textStyle();
    // Half of what the totals leave, less two pixels for the section's top line and the line above
    // the signature. At a window height of 1000 that is (200 - 120 - 2) / 2 = 39, and 120 + 1 + 2
    // * 39 = 199 fills the block.
    const double lineHeight = qMax(1.0, (0.2 * m_h - 0.12 * m_h - 2) / 2);
    signatureLayout->addStretch(1);
    signatureLayout->addWidget(new TextWidget(lineHeight, 0.232 * m_w,
                                              QStringLiteral("For ") + StoreSettings::storeName
                                                  + QStringLiteral(" - Pharmacist"),
                                              style, Qt::AlignCenter));
    signatureLayout->addWidget(
        new TextWidget(lineHeight, 0.232 * m_w, QStringLiteral("Authorised Signatory"), style, Qt::AlignCenter));
    signatureLayout->addStretch(1);
    layout->addWidget(signature, 1);
    return block;
}
