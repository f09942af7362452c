// Entry points of the main sales controller that other modules call; the
// use cases themselves live in their own units.
#include "sales/controllers/main_sales_controllers.h"

#include "sales/controllers/bill_message.h"
#include "sales/controllers/bill_print_filler.h"
#include "sales/model/sales_tab_model.h"

#include <QPointer>

// A coroutine of its own rather than a plain forward, because the session's BillMessage has to be
// looked up first. Phone number, figures and message are taken by value and stay alive in this
// frame while the send is suspended; context is a bare pointer and is not kept alive by it.
QCoro::Task<void> MainSalesControllers::sendWhatsappMessageController(QWidget *context, QString phoneNumber,
                                                                      BillMessageFigures bill, QString message)
{
    // None while the application shuts down.
    const QPointer<BillMessage> bills = BillMessage::current();
    if (!bills)
        co_return;
    co_await bills->sendWhatsappMessageController(context, phoneNumber, bill, message);
}

QCoro::Task<void> MainSalesControllers::sendWhatsappMessageController(QWidget *context, QString phoneNumber,
                                                                      std::shared_ptr<SalesTabModel> tab,
                                                                      QString message)
{
    // Same lookup as in the overload above. The frame keeps its own reference to the tab through
    // the co_await, so the bill outlives the send even if its screen lets go of it.
    const QPointer<BillMessage> bills = BillMessage::current();
    if (!bills)
        co_return;
    co_await bills->sendWhatsappMessageController(context, phoneNumber, tab, message);
}

QCoro::Task<void> MainSalesControllers::onPressPrint(std::shared_ptr<SalesTabModel> tab, QWidget *context,
                                                     bool isPastSales, double width, double height)
{
    // Not a coroutine: the filler's task is returned as it is, and the move passes on the
    // reference this call held.
    return BillPrintFiller::onPressPrint(std::move(tab), context, isPastSales, width, height);
}

QCoro::Task<bool> MainSalesControllers::setDataInBillModel(std::shared_ptr<SalesTabModel> tab, QWidget *context,
                                                           bool isPastSales)
{
    return BillPrintFiller::setDataInBillModel(std::move(tab), context, isPastSales);
}

QCoro::Task<QString> MainSalesControllers::getSalesInvoiceNumber(std::shared_ptr<SalesTabModel> tab,
                                                                 QWidget *context, bool isReturn)
{
    return BillPrintFiller::getSalesInvoiceNumber(std::move(tab), context, isReturn);
}
