#pragma once

#include "support/app_fixture.h"
#include "support/backend_process.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <memory>

class CommonSearchBase;
class Navigator;
class QLineEdit;
class QWidget;
class SalesGridSection;
class SalesItemRow;
class SalesTabModel;
class SalesView;

// One window of the counter against the stand-in with its demo data, for the
// tests that walk the counter step by step: the stand-in on its own port and
// database, the application and its window, the billing screen in front, the
// moves a clerk makes on it (clicks and keys, the item list, the bill-to list,
// the payment dialog) and the sales the stand-in holds for today. A test class
// derives from it next to QObject; its checks fail the test step that calls them.
class CounterFixture {
public:
    static constexpr int kServerWait = 10000;

    // Starts the stand-in, makes the application and shows its window at this
    // size; `beforeShow` dresses the window first (as the root view would).
    void setUp(QSize windowSize, const std::function<void()> &beforeShow = {});
    // Closes the dialogs left open, then the application goes.
    void tearDown();

    // The class name of the screen in front ("SalesView", "PhoneNumberScreen", ...).
    static QString screenClass(Navigator *navigator);
    static QString joined(const QStringList &list);
    // A widget as a failure message names it: its class and object name.
    static QString describe(const QWidget *widget);

    // The billing screen on show now (a tab change makes a new one) and its parts.
    SalesView *sell() const;
    std::shared_ptr<SalesTabModel> bill() const;
    SalesGridSection *grid() const;
    SalesItemRow *itemRow(int rowIndex) const;
    QLineEdit *itemField(int rowIndex) const;
    QLineEdit *bulkField(int rowIndex) const;
    CommonSearchBase *itemSearch(int rowIndex) const;
    // The labels of the row's item list while it is shown.
    QStringList itemOptions(int rowIndex) const;

    // The offscreen platform gives no window back its activation when a dialog
    // or page over it closes, as a desktop's window manager does: done here.
    void backToTheWindow();
    // A click into the field, then the keys.
    static void typeInto(QLineEdit *field, const QString &text);
    // The same, with what the field holds selected first and so typed over.
    static void typeOver(QLineEdit *field, const QString &text);
    // The focus in the field, its text erased by a Backspace over it, then the keys.
    static void replaceText(QLineEdit *field, const QString &text);
    static void click(QWidget *widget);
    // Sends a key to the widget with the focus, as a keyboard would.
    static void pressKeys(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A key to the window with the keys, which hands it to an open pop-up
    // list, a list drawn over the window or the focused control.
    static void pressKeysInWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Shows the sign-in screen unless it is in front, types the phone number and
    // the password over what the fields hold and presses Login with the mouse.
    void submitSignIn(const QString &phone, const QString &password);
    // The demo owner signs in on the sign-in screen in front by keys: the number
    // (unless the screen filled it in), the password, Enter; then waits for the
    // counter and its keys.
    void signInByKeys(bool typeNumber = true);

    // Types into the row's item cell and waits for the screen's search to offer its list.
    bool searchInRow(int rowIndex, const QString &text);
    // Moves the list's highlight to the first option whose label is `text`, else
    // the first that contains it, and takes it with Enter.
    bool chooseOption(int rowIndex, const QString &text);
    // Adds an item by name to the last (empty) row with the given packs; with a
    // SKU, the row must take that one.
    void sellItem(const QString &typed, const QString &name, const QString &packs, const QString &skuID = QString());
    // Chooses a customer of the bill-to list by typing part of the name (or
    // number) and taking the first option naming them with the arrows and
    // Enter; with a user ID, the bill must take that customer.
    void chooseCustomer(const QString &typed, const QString &name, const QString &userID = QString());
    // Opens the payment dialog by its button, types the amounts by mode ("Cash",
    // "UPI", "Card", "Credit"; the other shown fields emptied) and submits it.
    void pay(const QMap<QString, qint64> &amounts);

    // A new bill tab in front with the day's history beside it; the history's
    // row of the stored sale (once the list holds it) is tapped, and the sale
    // opens read-only in a tab of its own.
    void openFromTheDaysHistory(const QString &invoiceID);

    // The stand-in's sales of today for the demo store, as its owner reads them.
    QJsonArray todaysRecords();
    static QString firstInvoice(const QJsonObject &record);
    // The first invoices of those sales, to tell a new one by.
    QSet<QString> todaysInvoices();
    // The first of today's sales whose invoice is not among `before`, waited for
    // up to kServerWait; empty when none came, or once `giveUp` says so.
    QJsonObject waitForNewSale(const QSet<QString> &before, const std::function<bool()> &giveUp = {});

protected:
    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
};
