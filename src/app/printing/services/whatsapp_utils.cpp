#include "printing/pdf/pdf_generator.h"

// Placeholder until sharing lands.
QCoro::Task<void> pdf_generator::sendPdfToWhatsapp(QString)
{
    co_return;
}
