#pragma once

#include <QString>
#include <QWidget>

// The column of module icons at the left edge of every working screen, with
// the settings gear at its foot.
class SideIcons : public QWidget {
    Q_OBJECT
public:
    explicit SideIcons(QString currentScreen, QWidget *parent = nullptr);

    QString currentScreen() const { return m_currentScreen; }

private:
    QString m_currentScreen;
};
