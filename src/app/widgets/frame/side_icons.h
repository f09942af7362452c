#pragma once

#include "widgets/app_icons.h"
#include "widgets/buttons/circle_icon_button.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QScrollArea;
class QVBoxLayout;

// One module entry of the side column.
struct NavigationIconData {
    QString screenName; // handed to the screen switch; selects the entry when it has no aliases
    QString label;      // tooltip
    AppIcons::Kind icon;
    double selectedSize = 0;
    double unselectedSize = 0;
    QString roleKey;                  // key of the role control map
    std::optional<QStringList> aliases; // when set, these names select the entry instead of screenName
    bool needsCompletedMigration = false;
};

// The column of module icons at the left edge of every working screen, with
// the settings gear at its foot. Nothing in it takes keyboard focus.
class SideIcons : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCircleRadius = 22;
    static constexpr int kWidth = 2 * kCircleRadius + 4;
    static constexpr int kGearSize = 30;
    static constexpr int kTopGap = 16;

    explicit SideIcons(QString currentScreen, QWidget *parent = nullptr);

    QString currentScreen() const { return m_currentScreen; }

    // The eleven module entries, top to bottom.
    static QList<NavigationIconData> navigationIcons();
    // Allowed by the role (Accounting always is) and, where the entry needs it,
    // the store's migration is completed.
    static bool isShown(const NavigationIconData &entry);
    bool isSelected(const NavigationIconData &entry) const;

    // The module buttons now shown, top to bottom; a hidden entry has none.
    QList<CircleIconButton *> iconButtons() const;
    CircleIconButton *iconButton(const QString &screenName) const;
    QAbstractButton *settingsButton() const { return m_gear; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // Recreates the shown entries from the role map and migration status.
    void buildView();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutColumn();
    double windowHeight() const;

    QString m_currentScreen;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QWidget *m_spacer = nullptr;
    QAbstractButton *m_gear = nullptr;
    QList<QPointer<CircleIconButton>> m_buttons;
};
