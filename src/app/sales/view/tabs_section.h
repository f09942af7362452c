#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class ElidedLabel;
class QAbstractButton;
class QHBoxLayout;
class QScrollArea;

// The row of open bill tabs along the foot of the billing screens: one cell
// per open tab (SalesModel::session().salesViewModel), a close control on every bill
// tab and a "+" while fewer tabs than the limit are open (9, or 10 with the
// compact-sales tab). It keeps no state: every build reads the open tabs,
// the current tab and the compact-sales switch, and it builds again whenever
// the administration state announces a change. The screen that places it
// connects the three signals to the tab operations.
class TabsSection : public QWidget {
    Q_OBJECT
public:
    // height, width: the window's.
    TabsSection(double height, double width, QWidget *parent = nullptr);

    // Rebuilds the row from the sales state.
    void buildView();
    // One cell per open tab, in the order of the open tabs.
    QList<QWidget *> getTabs();

    // The row as built last.
    int tabCount() const { return static_cast<int>(m_cells.size()); }
    QWidget *tabCell(int index) const;
    ElidedLabel *tabLabel(int index) const;
    // Null for the compact-sales tab.
    QAbstractButton *closeButton(int index) const;
    // Null at the limit.
    QAbstractButton *newTabButton() const { return m_newTab; }

    static constexpr QRgb kCurrentTabColor = 0xFFF7B32B;

Q_SIGNALS:
    void newTabPressed();
    void closeTabPressed(int index);
    void tabPressed(int index);

private:
    // Everything a build reads: a build from the same is skipped.
    struct BuiltFrom {
        QStringList labels;
        int current = -1;
        bool compactFirst = false;
        bool smallSalesEnabled = false;
        double labelFont = 0;
        int closeSide = 0;
        bool operator==(const BuiltFrom &other) const = default;
    };
    BuiltFrom currentInputs() const;

    BuiltFrom m_builtFrom;
    bool m_built = false;
    double m_height;
    double m_width;
    QScrollArea *m_scroll = nullptr;
    QList<QWidget *> m_cells;
    QAbstractButton *m_newTab = nullptr;
};
