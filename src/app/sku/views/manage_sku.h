#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QWidget>

class CommonStructureView;
class QLabel;
class QPushButton;
class QStackedWidget;
class SkuCardGrid;
class SkuCardModel;

// The home screen of the SKU catalogue: the SKUs of one first letter at a
// time, as pages of cards, with the ways into the rest of the catalogue.
class ManageSKU : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr QRgb kSelectedLetter = 0xFFB5D99F;
    static constexpr QRgb kLetterGrey = 0xFF797979;

    explicit ManageSKU(QWidget *parent = nullptr);

    // "#", then "A" to "Z".
    static const QStringList &letters();
    // The page request's address; every value percent-encoded, "#" sent as "hash".
    static QString pageAddress(const QString &letter, int page, const QString &code);

    // Asks for one page of the current letter and adds it when the reply
    // carries the code current at its arrival.
    QCoro::Task<void> fetchSKUByFirstLetter(int page, QWidget *context);
    // Starts the list of a letter from page 0 under a new request code.
    void onLetterClicked(const QString &letter);
    // A random whole number from 0 to 99,999 as text.
    QString generateUniqueCode();

    // A SKU picked in the top bar's search opens its view.
    void onRecordPicked(const QJsonObject &record);

    QString currentLetter() const { return m_letter; }
    int selectedIndex() const { return m_selected; }
    QString requestCode() const { return m_code; }
    SkuCardModel *cardModel() const { return m_model; }
    SkuCardGrid *grid() const { return m_grid; }
    QPushButton *letterButton(int index) const { return m_letterButtons.value(index); }
    QWidget *emptyState() const { return m_empty; }
    CommonStructureView *scaffold() const { return m_scaffold; }
    QWidget *addOneLink() const { return m_addOne; }
    QWidget *addMultipleLink() const { return m_addMultiple; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildOptions();
    QWidget *buildLetterBar();
    void selectLetter(int index);
    void requestPage(int page);
    void pullToRefresh();
    void updateEmptyState();
    void openRecord(int row, const QString &how);

    QString m_letter = QStringLiteral("A");
    int m_selected = 1;
    QString m_code = QStringLiteral("0");
    QRandomGenerator m_random;
    bool m_shownOnce = false;

    SkuCardModel *m_model = nullptr;
    SkuCardGrid *m_grid = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    QList<QPushButton *> m_letterButtons;
    QWidget *m_addOne = nullptr;
    QWidget *m_addMultiple = nullptr;
    CommonStructureView *m_scaffold = nullptr;
};
