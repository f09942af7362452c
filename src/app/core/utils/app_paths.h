#pragma once

#include <QString>

// The user's standard folders; tests point them at scratch folders.
class AppPaths {
public:
    static QString documentsDir();
    static QString tempDir();
    static QString appSupportDir();
    static void setDocumentsDirOverride(const QString &dir);
    static void setAppSupportDirOverride(const QString &dir);
};
