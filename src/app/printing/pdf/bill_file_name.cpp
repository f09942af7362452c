/*
 * Turns party names, invoice numbers and times into file names, and file names into paths. The
 * name builders first replace what a file name cannot hold, then join the pieces and cut the
 * result to length; documentsFilePath() is a separate last check on where the name leads.
 */
#include "printing/pdf/bill_file_name.h"

#include "core/utils/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace bill_file_name {

namespace {

constexpr int kMaxNameLength = 150;
const QString kPdfSuffix = QStringLiteral(".pdf");

QString cut(const QString &stem)
{
    // The stem is cut before the suffix is added, so ".pdf" survives: 150 - 4 leaves 146
    // characters for the stem.
    return stem.left(kMaxNameLength - int(kPdfSuffix.size())) + kPdfSuffix;
}

QString slashesReplaced(QString text)
{
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return text;
}

} // namespace

QString fileNameSafe(QString text)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    // One character is swapped for one "_", so the length stays the same: "a/b:c" becomes "a_b_c".
    for (QChar &c : text) {
        if (forbidden.contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return text;
}

QString a4BillFileName(const QString &counterPartyName, const QString &invoiceId)
{
    QString party = fileNameSafe(counterPartyName);
    party.replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString stem = QStringLiteral("bill_") + party + QLatin1Char('_') + fileNameSafe(invoiceId);
    return cut(slashesReplaced(stem));
}

QString purchaseBillFileName(const QString &supplierName, const QDateTime &localTime)
{
    // Dashes stand in the time because a colon cannot. The fixed pieces take 5 + 1 + 19 = 25
    // characters, so a supplier name of up to 121 leaves the time whole.
    const QString stem = QStringLiteral("bill_") + slashesReplaced(fileNameSafe(supplierName)) + QLatin1Char('_') +
                         localTime.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    return cut(stem);
}

QString documentsFilePath(const QString &fileName)
{
    const QString folder = QDir::cleanPath(QFileInfo(AppPaths::documentsDir()).absoluteFilePath());
    // Cleaning resolves ".." before the check below: "../x.pdf" ends up beside the folder and
    // "sub/x.pdf" one level down, so in both cases the parent differs from the folder and the name
    // is refused.
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + fileName);
    if (fileName.isEmpty() || QFileInfo(path).absolutePath() != folder)
        throw std::runtime_error("not a file of the documents folder: " + fileName.toStdString());
    return path;
}

} // namespace bill_file_name
