#pragma once

// Reads PDFs the way a reader does, through poppler-utils and zbar-tools.

#include <QMap>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace pdf_reading {

inline QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of the whole file, or of one page (from 1); layout keeps the
// page's reading order in columns.
inline QString text(const QString &pdf, int page = 0, bool layout = false)
{
    QStringList arguments;
    if (layout)
        arguments << QStringLiteral("-layout");
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    arguments << pdf << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), arguments);
}

// pdfinfo's "Key: value" lines.
inline QMap<QString, QString> info(const QString &pdf)
{
    QMap<QString, QString> values;
    const QStringList lines = run(QStringLiteral("pdfinfo"), {pdf}).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            values.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    return values;
}

inline int pageCount(const QString &pdf)
{
    return info(pdf).value(QStringLiteral("Pages")).toInt();
}

// pdffonts' table rows after its two header lines.
inline QStringList fonts(const QString &pdf)
{
    QStringList rows = run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return rows.mid(2);
}

// Names of the fonts pdffonts lists, sorted; "(not embedded)" after a name
// whose "emb" column is not "yes".
inline QStringList fontNames(const QString &pdf)
{
    QStringList names;
    for (const QString &row : fonts(pdf)) {
        const QStringList columns = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const bool embedded = columns.size() >= 5 && columns[columns.size() - 5] == QStringLiteral("yes");
        names << columns.value(0) + (embedded ? QString() : QStringLiteral(" (not embedded)"));
    }
    names.sort();
    return names;
}

// The QR codes zbarimg finds on a page rendered at 300 dpi.
inline QStringList qrCodes(const QString &pdf, int page = 1)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page),
                                     QStringLiteral("-l"), QString::number(page), pdf, base});
    const QString out = run(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"),
                                                        QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable"),
                                                        base + QStringLiteral(".png")});
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The rectangles (points, from the page's top-left) of the words on a page.
inline QList<QRectF> wordBoxes(const QString &pdf, int page = 1)
{
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">"));
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                                          QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    QList<QRectF> boxes;
    auto matches = word.globalMatch(html);
    while (matches.hasNext()) {
        const auto m = matches.next();
        boxes << QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                        QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
    }
    return boxes;
}

// Where each needle first appears at or after the previous one; -1 for a
// needle missing or out of order.
inline int firstOutOfOrder(const QString &haystack, const QStringList &needles)
{
    qsizetype from = 0;
    for (int i = 0; i < needles.size(); ++i) {
        const qsizetype at = haystack.indexOf(needles[i], from);
        if (at < 0)
            return i;
        from = at + needles[i].size();
    }
    return -1;
}

// Text with runs of blanks squeezed to one space, for lines read in layout mode.
inline QString squeezed(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    QString out = text;
    return out.replace(blanks, QStringLiteral(" "));
}

} // namespace pdf_reading
