#pragma once

// The signed-in store of the PDF tests and how a test writes a bill's PDF.

#include "core/session/session_context.h"
#include "core/session/store_details.h"
#include "core/session/store_settings.h"
#include "core/utils/app_paths.h"
#include "pdf_reading.h"
#include "printing/pdf/pdf_generator.h"
#include "support/print_model_fixtures.h"
#include "support/wait_for.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>

namespace pdf_bill_fixture {

inline void signInStore()
{
    StoreSettings::resetToDefaults();
    StoreSettings::storeName = QStringLiteral("City Care Pharmacy");
    StoreSettings::address = QStringLiteral("5 Station Road, Pune 411001");
    StoreSettings::GST = QStringLiteral("27ABCDE1234F1Z5");
    StoreSettings::FSSAI = QStringLiteral("11521999000123");
    StoreSettings::DL = QStringLiteral("MH-PZ-12345");
    StoreSettings::upiID = QStringLiteral("citycare@upi");
    StoreSettings::storeContact = QStringLiteral("020-5550123");
    StoreSettings::storeEmail = QStringLiteral("care@citycare.in");
    StoreDetails::termsAndCondtion.clear();
    SessionContext::resetForTesting();
    SessionContext::currentStoreID = QStringLiteral("BRVS100001");
    SessionContext::entityCIN = QStringLiteral("U24230MH2020PTC000111");
}

// Writes the bill into the documents folder and returns the file's path.
inline QString write(const QString &billType, std::shared_ptr<const AbstractPrintDataModel> model)
{
    return waitForTask(pdf_generator::generatePDFDefault(billType, std::move(model)));
}

inline QString write(print_fixtures::Kind kind, int rows)
{
    return write(print_fixtures::billTypeOf(kind), print_fixtures::model(kind, rows));
}

// The page's text as laid out, blanks squeezed, so a line reads left to right.
inline QString laidOut(const QString &pdf, int page = 0)
{
    return pdf_reading::squeezed(pdf_reading::text(pdf, page, true));
}

} // namespace pdf_bill_fixture
