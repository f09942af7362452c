/*
 * Checks an error marker that appears while a provider holds validation messages, and the popup
 * that lists them. build() puts the marker into a new window, the test changes the provider, and
 * popup() finds the popup that is visible at that moment. Popups are awaited with QTRY_VERIFY
 * because they may appear or vanish only after events have run. Most providers are locals that die
 * when the test returns, before cleanup() drops the window, so the marker has to outlive its
 * provider.
 */
#include "inventory/controllers/add_inventory_provider.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "widgets/errors/error_indicator_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

class TestValidationErrorIndicator : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Owned by the window through its layout; it dangles after cleanup() until build() sets it
    // again.
    ErrorIndicatorIcon *m_icon = nullptr;

    // Replaces the window and the marker. A window that does not become active only logs a
    // warning, and the test carries on.
    void build(ErrorProvider *provider, QSize size = QSize(1000, 800))
    {
        m_window = std::make_unique<QWidget>();
        auto *row = new QHBoxLayout(m_window.get());
        row->addWidget(new QLabel(QStringLiteral("grid")));
        m_icon = new ErrorIndicatorIcon(provider);
        row->addWidget(m_icon);
        m_window->resize(size);
        m_window->show();
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("window not active");
    }

    // Skips hidden popups, since a closed one can remain a child of the window for a while.
    // Returns nullptr if none is visible.
    ErrorPopup *popup() const
    {
        for (ErrorPopup *p : m_window->findChildren<ErrorPopup *>())
            if (p->isVisible())
                return p;
        return nullptr;
    }

private Q_SLOTS:
    void cleanup() { m_window.reset(); }

    void noMessagesTakesNoSpace()
    {
        AddInventoryProvider provider;
        build(&provider);
        QVERIFY(!m_icon->isMarkerShown());
        QCOMPARE(m_icon->size(), QSize(0, 0));
        // Tries both ways in, a click and a direct call; with no messages neither may open a
        // popup.
        QTest::mouseClick(m_icon, Qt::LeftButton);
        m_icon->openPopup();
        QVERIFY(!popup());
    }

    void markerFollowsTheProvider()
    {
        AddInventoryProvider provider;
        build(&provider);
        provider.addValidationError(QStringLiteral("Row 1: batch number is missing"));
        QVERIFY(m_icon->isMarkerShown());
        QCOMPARE(m_icon->size(), QSize(22, 22));
        QCOMPARE(m_icon->dot()->toolTip(), QStringLiteral("View validation errors"));
        // Clearing has to take the marker back to a size of 0 by 0, not just hide its dot, so that
        // it leaves no gap in the row.
        provider.clearValidationErrors();
        QVERIFY(!m_icon->isMarkerShown());
        QCOMPARE(m_icon->size(), QSize(0, 0));
    }

    void popupListsNumberedMessagesInOrder()
    {
        AddInventoryProvider provider;
        build(&provider);
        const QStringList messages{QStringLiteral("Row 1: MRP is missing"), QStringLiteral("Row 2: expiry is in the past"),
                                   QStringLiteral("Row 3: quantity is zero")};
        for (const QString &m : messages)
            provider.addValidationError(m);
        QTest::mouseClick(m_icon->dot(), Qt::LeftButton);
        QTRY_VERIFY(popup());
        const auto rows = popup()->shownRows();
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Numbers start at 1, so the row at index 0 is labelled "1.".
            QCOMPARE(rows.at(i).first, QStringLiteral("%1.").arg(i + 1));
            QCOMPARE(rows.at(i).second, messages.at(i));
        }
        QCOMPARE(popup()->findChild<QLabel *>(QStringLiteral("errorPopupTitle"))->text(),
                 QStringLiteral("Validation Errors"));
    }

    void popupPlacementAndBounds()
    {
        PurchaseInvoiceProvider provider;
        build(&provider, QSize(1000, 800));
        // Appends straight to the provider's list, which tells no listener, so the one
        // notifyListeners() call below announces the 80 messages together.
        for (int i = 0; i < 80; ++i)
            provider.validationErrors().append(QStringLiteral("Please add invoice number. (%1)").arg(i));
        provider.notifyListeners();
        QVERIFY(m_icon->isMarkerShown());
        m_icon->openPopup();
        QTRY_VERIFY(popup());
        QWidget *card = popup()->card();
        QCOMPARE(card->pos(), QPoint(10, 64));
        QCOMPARE(card->width(), 320);
        QVERIFY(card->height() <= 360);
        // With 80 messages the card must come close to its limit of 360 without passing it; the
        // rest is reached by scrolling.
        QVERIFY(card->height() > 300);
        auto *list = qobject_cast<QScrollArea *>(popup()->listArea());
        // The scroll range is known only once the layout has run, hence the retry.
        QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
        // The header stays where it is while the list scrolls.
        QWidget *title = popup()->findChild<QLabel *>(QStringLiteral("errorPopupTitle"));
        const QPoint before = title->mapTo(card, QPoint());
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QCOMPARE(title->mapTo(card, QPoint()), before);
    }

    void fewMessagesGiveASmallPopup()
    {
        AddInventoryProvider provider;
        build(&provider, QSize(1000, 800));
        provider.addValidationError(QStringLiteral("Row 1: MRP is missing"));
        m_icon->openPopup();
        QTRY_VERIFY(popup());
        // The height follows the content: a single message must stay well below the limit of 360.
        QVERIFY(popup()->card()->height() < 200);
    }

    // The popup shows the messages as they were when it opened. Clearing the provider hides the
    // marker at once but leaves both rows in place.
    void openPopupKeepsItsListWhenProviderClears()
    {
        AddInventoryProvider provider;
        build(&provider);
        provider.addValidationError(QStringLiteral("a"));
        provider.addValidationError(QStringLiteral("b"));
        m_icon->openPopup();
        QTRY_VERIFY(popup());
        ErrorPopup *open = popup();
        provider.clearValidationErrors();
        QCOMPARE(open->shownRows().size(), 2);
        QVERIFY(!m_icon->isMarkerShown());
        QTest::mouseClick(static_cast<QToolButton *>(open->closeButton()), Qt::LeftButton);
        QTRY_VERIFY(!popup());
        // Closing the popup must not bring the marker back from the messages it was still showing.
        QVERIFY(!m_icon->isMarkerShown());
    }

    void clickOutsideClosesThePopup()
    {
        AddInventoryProvider provider;
        build(&provider);
        provider.addValidationError(QStringLiteral("a"));
        m_icon->openPopup();
        QTRY_VERIFY(popup());
        ErrorPopup *open = popup();
        // An alpha of 31 out of 255 is about 12 percent opacity.
        QCOMPARE(open->veilColor().alpha(), 31);
        QTest::mouseClick(open->card(), Qt::LeftButton);
        QVERIFY(open->isVisible());
        // The card starts at x = 10 and is 320 wide, so it ends near x = 330 and this point lies
        // well outside it.
        QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(900, 700));
        QTRY_VERIFY(!popup());
    }

    void addInventoryErrorsAreACopy()
    {
        AddInventoryProvider provider;
        QSignalSpy changed(&provider, &ChangeNotifier::changed);
        QVERIFY(!provider.hasErrors());
        provider.addValidationError(QStringLiteral("first"));
        const QStringList snapshot = provider.getErrors();
        provider.addValidationError(QStringLiteral("second"));
        QCOMPARE(snapshot, QStringList{QStringLiteral("first")});
        QCOMPARE(provider.getErrors(), QStringList({QStringLiteral("first"), QStringLiteral("second")}));
        QVERIFY(provider.hasErrors());
        provider.clearValidationErrors();
        QVERIFY(!provider.hasErrors());
        // Two additions and one clearing make three signals; the calls to getErrors() and
        // hasErrors() add none.
        QCOMPARE(changed.count(), 3);
    }

    void providerDeletedBeforeIndicator()
    {
        auto *provider = new AddInventoryProvider;
        build(provider);
        provider->addValidationError(QStringLiteral("a"));
        // Deleted while the marker still refers to it. openPopup() must then do nothing, although
        // a message had been added before.
        delete provider;
        m_icon->openPopup();
        QVERIFY(!popup());
    }
};

QTEST_MAIN(TestValidationErrorIndicator)
#include "test_validation_error_indicator.moc"
