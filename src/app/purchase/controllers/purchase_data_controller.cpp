#include "purchase/controllers/purchase_data_controller.h"

#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/models/purchase_invoice_row_data.h"

#include <QJsonArray>

// The least loading, of draft records: their identity, header and lines.
QCoro::Task<void> PurchaseDataController::setBackendDataToView(QJsonValue data, QString source, QWidget *context,
                                                              bool openedFromSidePanel)
{
    Q_UNUSED(context)
    Q_UNUSED(openedFromSidePanel)
    PurchaseInvoiceProvider *provider = m_provider;
    if (!provider || !data.isObject()
        || (source != QLatin1String("draftUpload") && source != QLatin1String("aiUpload")))
        co_return;
    const QJsonObject record = data.toObject();
    provider->clearAllData(false, false);
    provider->setDraftID(record.value(QStringLiteral("draftID")).toString());
    provider->setDraftType(record.value(QStringLiteral("draftType")).toString());
    provider->setInvoiceNoText(record.value(QStringLiteral("invoiceNo")).toString());
    provider->itemsList().clear();
    for (const QJsonValue &line : record.value(QStringLiteral("line_items")).toArray())
        provider->itemsList().append(PurchaseInvoiceRowData::fromJson(line.toObject(), provider));
    provider->itemsList().append(PurchaseInvoiceRowData());
    PurchaseInvoiceMainController(provider).completeCalculationFunction();
    provider->safeNotify();
}
