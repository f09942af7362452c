#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// PDF files in the user's documents folder.
class FileHandleApi {
public:
    // Asks the system to open the file with its default application; false when
    // the system could not (or no launcher is registered).
    static QCoro::Task<bool> openFile(QString filePath);

    // Writes the PDF's bytes (as QPdfWriter wrote them into a buffer) to the documents
    // folder under the name reduced to a plain file name, replacing a file of that name,
    // and yields the file's path. Throws when the name is empty or the write fails.
    static QCoro::Task<QString> saveDocument(QString name, QByteArray pdfBytes);

    // The name as a plain file name: "/", "\" and ".." become "_".
    static QString plainFileName(const QString &name);
};
