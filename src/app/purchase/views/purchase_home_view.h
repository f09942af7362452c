#pragma once

#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class CollapseProvider;
class CommonStructureView;
class OptionsMenu;
class PurchaseHomeController;
class PurchaseOverviewCard;
class QScrollArea;

// The first screen of the purchase side: the cards of the purchase list, the recent
// purchases, the top suppliers and, for a role with "outstanding_supplier_view", the
// outstanding suppliers; the options box creates a purchase invoice, a purchase return or
// an expiry return; "View More" leads to the purchase list and the suppliers list. Every
// screen it opens is opened by name.
class PurchaseHomeView : public QWidget {
    Q_OBJECT
public:
    static const QString kInvoiceScreen;
    static const QString kReturnScreen;
    static const QString kPurchaseListScreen;
    static const QString kSuppliersScreen;
    static const QString kListFetching;

    // How the cards are set out in a cards area w wide: from 800 a grid with 16 between
    // cells, 2 columns of width-to-height ratio 1.8 below 900, 3 of 1.6 below 1200, 3 of
    // 1.4 from 1200; below 800 one card below the other, each of the card height and 16 under it.
    struct Arrangement {
        bool grid = false;
        int columns = 1;
        double ratio = 0;
    };
    static Arrangement arrangementFor(double width);
    static constexpr int kSpacing = 16;

    explicit PurchaseHomeView(QWidget *parent = nullptr);
    ~PurchaseHomeView() override;

    // In order: "Purchase List", "Recent 5 Purchases", "Top 5 Suppliers by Pur. Value",
    // and "Top 5 Suppliers by Outstanding" where the role may see it.
    QList<PurchaseOverviewCard *> cards() const { return m_cards; }
    QWidget *cardsArea() const { return m_cardsArea; }
    QScrollArea *scrollArea() const { return m_scroll; }
    CommonStructureView *scaffold() const { return m_scaffold; }
    OptionsMenu *optionsMenu() const { return m_menu; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void afterFirstFrame();
    void buildView();
    void layoutCards();
    void toggleOptions();
    void closeOptions();
    void openAction(int index);
    void viewMore(int card);

    QPointer<PurchaseHomeController> m_ctrl;
    QPointer<CollapseProvider> m_collapseProvider;
    bool m_showOutstanding = false;
    bool m_shown = false;
    bool m_inLayout = false;
    CommonStructureView *m_scaffold = nullptr;
    OptionsMenu *m_menu = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_cardsArea = nullptr;
    QList<PurchaseOverviewCard *> m_cards;
};
