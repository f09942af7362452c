#pragma once

#include <QDateTime>
#include <QString>

// File names of printed bills. Party, supplier and invoice texts come from
// users and other systems, so anything a file name cannot hold is replaced
// before the bill's own replacements, and the name stays inside Documents.
namespace bill_file_name {

// \ / : * ? " < > | and control characters become "_".
QString fileNameSafe(QString text);

// The A4 bill: "bill_" + party (spaces as "_") + "_" + invoice + ".pdf".
QString a4BillFileName(const QString &counterPartyName, const QString &invoiceId);

// The A5 purchase bill: "bill_" + supplier + "_" + "yyyy-MM-dd HH-mm-ss" + ".pdf".
QString purchaseBillFileName(const QString &supplierName, const QDateTime &localTime);

// The name's path in the documents folder; throws std::runtime_error when it
// would lie anywhere else.
QString documentsFilePath(const QString &fileName);

} // namespace bill_file_name
