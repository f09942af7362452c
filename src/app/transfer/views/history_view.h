#pragma once

#include "transfer/models/transfer_records.h"
#include "widgets/history/history_card.h"

#include <QPointer>
#include <QWidget>

class CommonHistoryView;
class QLabel;
class TransferInventoryProvider;

// One past transfer of the day: direction with its arrow and amount, the other store and
// its address, the transfer number, the item count and who sent it. Enter, Space or a tap
// opens it; Up and Down move to the entry above or below.
class TransferHistoryEntryView : public HistoryCard {
    Q_OBJECT
public:
    static inline const QString kArrowLeft = QStringLiteral("assets/images/icons8-arrow-left.png");
    static inline const QString kArrowRight = QStringLiteral("assets/images/icons8-arrow-right.png");

    TransferHistoryEntryView(const Transfer::HistoryEntry &entry, bool highlighted, double height, double width,
                             QWidget *parent = nullptr);

    // The entry's texts as the list shows them.
    static QString directionText(const Transfer::HistoryEntry &entry);
    static QString amountText(const Transfer::HistoryEntry &entry);
    static QString storeText(const Transfer::HistoryEntry &entry);

    // The picture of the direction arrow (one of kArrowLeft, kArrowRight).
    QString arrowPicture() const { return m_arrowPicture; }
    QLabel *arrowLabel() const { return m_arrow; }
    QLabel *directionLabel() const { return m_direction; }
    QLabel *amountLabel() const { return m_amount; }
    QLabel *storeLabel() const { return m_store; }
    QLabel *addressLabel() const { return m_address; }
    QLabel *transferNoLabel() const { return m_transferNo; }
    QLabel *itemsLabel() const { return m_items; }
    QLabel *userLabel() const { return m_user; }

private:
    QString m_arrowPicture;
    QLabel *m_arrow = nullptr;
    QLabel *m_direction = nullptr;
    QLabel *m_amount = nullptr;
    QLabel *m_store = nullptr;
    QLabel *m_address = nullptr;
    QLabel *m_transferNo = nullptr;
    QLabel *m_items = nullptr;
    QLabel *m_user = nullptr;
};

// The day's transfers beside the transfer order, six a page, in the shared history panel.
// It redraws whenever the provider's list, day, page, loading or highlighted entry change.
class HistoryView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Transfer History");
    static inline const QString kNoData = QStringLiteral("No transfer data available for this date");

    explicit HistoryView(TransferInventoryProvider &provider, QWidget *parent = nullptr);
    ~HistoryView() override;

    void buildView();

    CommonHistoryView *historyView() const { return m_history; }
    // The entries of the page shown, top to bottom.
    QList<TransferHistoryEntryView *> entries() const;
    // The text of a day without transfers; null while there are some.
    QLabel *emptyLabel() const;
    // The spinner shown while the day loads; null otherwise.
    QWidget *loadingIndicator() const;

private:
    struct Shown {
        QList<QString> numbers;
        QDate day;
        int page = 1;
        bool loading = false;
        QString highlighted;
        bool operator==(const Shown &other) const = default;
    };
    Shown current() const;
    QWidget *buildRows(int first, int end);
    void focusEntry(int place);

    QPointer<TransferInventoryProvider> m_provider;
    double m_height;
    double m_width;
    CommonHistoryView *m_history = nullptr;
    QPointer<QWidget> m_list;
    Shown m_shown;
};
