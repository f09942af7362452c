#pragma once

#include <QString>
#include <QWidget>

// Stands for a module whose screens are not in this build yet. It names the
// module as a clerk knows it (its side icon's name) when one is given, else
// the screen; the screen's name stays its route.
class ModulePendingScreen : public QWidget {
    Q_OBJECT
public:
    explicit ModulePendingScreen(const QString &screenClass, const QString &moduleName = {},
                                 QWidget *parent = nullptr);
};
