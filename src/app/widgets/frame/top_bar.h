#pragma once

#include <QString>
#include <QWidget>

// The band across the top of every working screen: word mark and store
// switcher, global search box, environment label, backend badge and the
// notifications bell.
class TopBar : public QWidget {
    Q_OBJECT
public:
    TopBar(QString screenName, bool isSidePanelCollapsed, QWidget *parent = nullptr);
    ~TopBar() override;

    QString screenName() const { return m_screenName; }
    bool isSidePanelCollapsed() const { return m_isSidePanelCollapsed; }
    // The scaffold passes its side panel's state on every collapse change.
    void setSidePanelCollapsed(bool collapsed);

private:
    QString m_screenName;
    bool m_isSidePanelCollapsed = false;
};
