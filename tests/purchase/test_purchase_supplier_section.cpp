// The supplier section of the purchase invoice screen, driven by keys and
// clicks: its Tab order for each format choice, the Up and Down map, Enter,
// the modes' locks, the duplicate-invoice check (trimmed number, replies for
// an earlier supplier or number dropped), aux on and off, collapsing, a
// supplier chosen by keys alone, the supplier search with its kept lowered
// texts against text compared ignoring case, and a long suggestion list.
#include "purchase/controllers/excel_format_provider.h"
#include "purchase/controllers/purchase_invoice_form_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/controllers/purchase_supplier_provider.h"
#include "purchase/models/purchase_invoice_data.h"
#include "purchase/models/supplier_search_index.h"
#include "purchase/views/duplicate_invoice_warning_icon.h"
#include "purchase/views/purchase_invoice_supplier_section.h"
#include "purchase/views/purchase_message_bar.h"
#include "purchase/views/supplier_suggestions_view.h"
#include "support/scripted_rest.h"
#include "widgets/buttons/common_button.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/search/common_search.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// Drives the real supplier section by keys, clicks and signals on a page with a scripted server,
// and reads back focus, widget state and the invoice behind it. A key goes to the control that
// holds the focus, and the name of the control focused next is compared, so a test can walk the
// section as a user does. File and format dialogs are replaced by callbacks, and a plain line edit
// takes the place of the grid. The supplier search and its list are also tested on their own, with
// a plain case-insensitive search as the measure for the kept texts.
SupplierSearchModel supplier(const QString &id, const QString &name, const QString &gstin)
{
    SupplierSearchModel s;
    s.supplierID = id;
    s.entityName = name;
    s.gstin = gstin;
    s.city = QStringLiteral("Pune");
    return s;
}

// Stands for any format that is not empty. The tests on controls depend on whether a format
// exists, not on its columns.
const QJsonObject kFormat{{"rowStartIndex", "2"}, {"skuNameIndex", "A"}};

} // namespace

class TestPurchaseSupplierSection : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    ScriptedServer *m_server = nullptr;
    QWidget *m_page = nullptr;
    PurchaseInvoiceMultiProvider *m_bundle = nullptr;
    PurchaseInvoiceSupplierSection *m_section = nullptr;
    QLineEdit *m_grid = nullptr; // stands in for the grid's first free item cell
    // Counts calls of the replaced format dialog, as m_picks does for the file dialog. A locked
    // button must leave its count at 0.
    int m_formatDialogs = 0;
    int m_picks = 0;

    PurchaseInvoiceProvider *invoice() const { return m_bundle->invoice(); }

    // The supplier chosen with the formats it has, as the supplier choice leaves them.
    void chooseWithFormats(const QJsonObject &local, const QJsonObject &global, const QString &choice = {})
    {
        // Local is the supplier's personal format and global the predefined one. A personal format
        // that is not empty is marked as selected, as after a real choice.
        invoice()->setExcelLocalFormat(local);
        invoice()->setExcelGlobalFormat(global);
        invoice()->setOwnFormatSelected(!local.isEmpty());
        invoice()->setSelectedSupplier(supplier("S1", "Ram Medicals", "29AB"));
        // An empty choice leaves the selected format to the section, so a test can check what is
        // offered by default.
        if (!choice.isEmpty())
            invoice()->setFormatSelected(choice);
        QCoreApplication::processEvents();
    }

    // The name of the control that has the keys now.
    QString focused() const
    {
        QWidget *focus = QApplication::focusWidget();
        // No widget has the focus, for example when the window is not active. A readable name
        // makes the failed comparison clear.
        if (!focus)
            return QStringLiteral("none");
        if (focus == m_grid)
            return QStringLiteral("grid");
        const QMap<QWidget *, QString> names{
            {m_section->supplierField(), "supplier"},
            {m_section->auxCheckBox(), "aux"},
            {m_section->invoiceNoField(), "invoiceNo"},
            {m_section->invoiceDateField(), "invoiceDate"},
            {m_section->purchaseModeBox(), "purchaseMode"},
            {m_section->formatBox(), "use"},
            {m_section->viewButton(), "view"},
            {m_section->uploadButton(), "upload"},
            {m_section->createFormatButton(), "createFormat"},
            {m_section->processButton(), "processFile"},
        };
        // A widget outside the map shows its object name, which tells where the focus went by
        // mistake.
        return names.value(focus, focus->objectName());
    }
    QWidget *byName(const QString &name) const
    {
        // The reverse of the map in focused(). Both must use the same names, or focusOn waits for
        // a name that never comes. A name missing here gives null, which focusOn reports.
        const QMap<QString, QWidget *> widgets{
            {"supplier", m_section->supplierField()},   {"aux", m_section->auxCheckBox()},
            {"invoiceNo", m_section->invoiceNoField()}, {"invoiceDate", m_section->invoiceDateField()},
            {"purchaseMode", m_section->purchaseModeBox()}, {"use", m_section->formatBox()},
            {"view", m_section->viewButton()},          {"upload", m_section->uploadButton()},
            {"createFormat", m_section->createFormatButton()}, {"processFile", m_section->processButton()},
        };
        return widgets.value(name);
    }
    void focusOn(const QString &name)
    {
        QWidget *widget = byName(name);
        // A hidden or disabled control cannot take the focus, so this fails with the name instead
        // of a timeout. The macro returns only from this helper, not from the test that called it.
        QVERIFY2(widget && widget->isVisible() && widget->isEnabled(), qPrintable(name));
        widget->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(focused(), name);
    }
    // A key to the control with the keys, and the event loop's turns the moves wait for.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The target is read anew for each key, so repeated calls follow the focus from control to
        // control.
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
        // Moves may be put off to a later turn of the event loop, and one move can queue another,
        // hence more than one turn.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void init()
    {
        m_rest = std::make_unique<ScriptedRest>();
        m_server = m_rest->server.get();
        // Default replies for background requests. The duplicate check answers "no" unless a test
        // says otherwise.
        m_server->setReply("/getRetailPurchaseLastMargin/", {200, R"({"lastMargins":{}})"});
        m_server->setReply("/checkDuplicatePurchaseInvoice/", {200, R"({"isDuplicate":false,"message":""})"});
        m_page = m_rest->fixture->pushPage(QStringLiteral("purchase"));
        m_bundle = new PurchaseInvoiceMultiProvider(m_page);
        // The bundle is wired before the section is built on it, so the section starts with
        // connected providers.
        m_bundle->wire();
        auto *layout = new QVBoxLayout(m_page);
        m_section = new PurchaseInvoiceSupplierSection(m_bundle, 900, 1400, m_page);
        layout->addWidget(m_section);
        m_grid = new QLineEdit(m_page);
        m_grid->setObjectName(QStringLiteral("gridItemCell"));
        layout->addWidget(m_grid);
        // The section knows the grid only through this callback, so leaving the section downwards
        // or past its last control ends in m_grid.
        m_section->setFocusGrid([this] { m_grid->setFocus(Qt::OtherFocusReason); });
        m_formatDialogs = 0;
        m_picks = 0;
        m_section->setFormatDialog([this](QWidget *, bool, QJsonObject, std::function<void(QJsonObject)>) {
            ++m_formatDialogs;
        });
        // The first callback picks a file, the second processes it. The outer lambda is not a
        // coroutine itself, so the count goes up at the call, and the task it returns is already
        // done and captures nothing.
        m_section->setFileActions(
            [this](QWidget *) -> QCoro::Task<void> {
                ++m_picks;
                return []() -> QCoro::Task<void> { co_return; }();
            },
            [](QWidget *) -> QCoro::Task<void> { return []() -> QCoro::Task<void> { co_return; }(); });
        // QApplication::focusWidget() reports only a widget in the active window, so without this
        // the focus checks would read "none".
        m_rest->fixture->window()->activateWindow();
        QCoreApplication::processEvents();
    }
    void cleanup()
    {
        m_rest.reset();
        m_section = nullptr;
    }

    void tabOrderFollowsTheFormatChoice_data()
    {
        QTest::addColumn<QJsonObject>("local");
        QTest::addColumn<QJsonObject>("global");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("order");
        // The first five stops are the same in each case; only what follows the purchase mode
        // depends on the supplier and its formats.
        const QStringList head{"supplier", "aux", "invoiceNo", "invoiceDate", "purchaseMode"};
        // Without a supplier the file controls are no stops, and Tab goes from the purchase mode
        // straight to the grid.
        QTest::newRow("no supplier") << QJsonObject() << QJsonObject() << false << QString() << (head + QStringList{"grid"});
        QTest::newRow("personal format") << kFormat << QJsonObject() << true << QString()
                                         << (head + QStringList{"use", "view", "upload", "grid"});
        QTest::newRow("both formats") << kFormat << kFormat << true << QString()
                                      << (head + QStringList{"use", "view", "upload", "grid"});
        QTest::newRow("predefined format") << QJsonObject() << kFormat << true << QString()
                                           << (head + QStringList{"use", "view", "upload", "grid"});
        // The choice in the box decides the stops too: with "Create Personal Format", view and
        // upload give way to the create button although a format exists.
        QTest::newRow("predefined, create chosen") << QJsonObject() << kFormat << true << "Create Personal Format"
                                                   << (head + QStringList{"use", "createFormat", "grid"});
        QTest::newRow("no format") << QJsonObject() << QJsonObject() << true << QString()
                                   << (head + QStringList{"use", "createFormat", "grid"});
    }
    void tabOrderFollowsTheFormatChoice()
    {
        QFETCH(QJsonObject, local);
        QFETCH(QJsonObject, global);
        QFETCH(bool, chosen);
        QFETCH(QString, choice);
        QFETCH(QStringList, order);
        // Without this call no supplier is set, which is the first case.
        if (chosen)
            chooseWithFormats(local, global, choice);
        focusOn("supplier");
        QStringList walked{focused()};
        // One Tab per expected stop after the first, with each place noted, so a failure shows the
        // whole path and not just the first wrong step.
        for (int i = 1; i < order.size(); ++i) {
            press(Qt::Key_Tab);
            walked << focused();
        }
        QCOMPARE(walked, order);

        // Back again by Shift+Tab, stopping at the supplier field; Right and Left do the same.
        QStringList inner = order.mid(0, order.size() - 1);
        focusOn(inner.last());
        QStringList back{focused()};
        // One press more than the way back needs. With five stops there are five presses: four
        // reach the supplier field, and the fifth must stay there, so the name appears twice at
        // the end.
        for (int i = 1; i < inner.size() + 1; ++i) {
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            back << focused();
        }
        // Reversed in place, so from here on inner.last() is the supplier field and the entry
        // before it is aux.
        std::reverse(inner.begin(), inner.end());
        QCOMPARE(back, inner + QStringList{"supplier"});
        focusOn(inner.last());
        press(Qt::Key_Right);
        // With the list reversed, size - 2 is the second stop, aux.
        QCOMPARE(focused(), inner.value(inner.size() - 2));
        press(Qt::Key_Left);
        QCOMPARE(focused(), QStringLiteral("supplier"));
    }

    void upAndDownMap_data()
    {
        QTest::addColumn<QString>("from");
        // Keys are stored as int to match the column type; press() casts them back.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        // Down from the supplier field skips aux and lands on the invoice number, while Down from
        // aux lands on the purchase mode.
        QTest::newRow("supplier down") << "supplier" << int(Qt::Key_Down) << "invoiceNo";
        QTest::newRow("supplier up stays") << "supplier" << int(Qt::Key_Up) << "supplier";
        QTest::newRow("aux down") << "aux" << int(Qt::Key_Down) << "purchaseMode";
        QTest::newRow("aux up") << "aux" << int(Qt::Key_Up) << "supplier";
        // The invoice number, date and purchase mode go down to the grid even though the file
        // controls follow them in the Tab order.
        QTest::newRow("invoice no down to grid") << "invoiceNo" << int(Qt::Key_Down) << "grid";
        QTest::newRow("invoice no up") << "invoiceNo" << int(Qt::Key_Up) << "supplier";
        QTest::newRow("invoice date up") << "invoiceDate" << int(Qt::Key_Up) << "supplier";
        QTest::newRow("invoice date down to grid") << "invoiceDate" << int(Qt::Key_Down) << "grid";
        QTest::newRow("purchase mode up") << "purchaseMode" << int(Qt::Key_Up) << "aux";
        QTest::newRow("purchase mode down to grid") << "purchaseMode" << int(Qt::Key_Down) << "grid";
        // The format box treats Down as Tab and Up as Shift+Tab. The buttons next to it go down to
        // the grid and up to the purchase mode.
        QTest::newRow("use down as tab") << "use" << int(Qt::Key_Down) << "view";
        QTest::newRow("use up as shift-tab") << "use" << int(Qt::Key_Up) << "purchaseMode";
        QTest::newRow("view up") << "view" << int(Qt::Key_Up) << "purchaseMode";
        QTest::newRow("upload up") << "upload" << int(Qt::Key_Up) << "purchaseMode";
        QTest::newRow("view down to grid") << "view" << int(Qt::Key_Down) << "grid";
        QTest::newRow("upload down to grid") << "upload" << int(Qt::Key_Down) << "grid";
    }
    void upAndDownMap()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        // A personal format shows the format box, view and upload, which several rows of the table
        // start from or end at.
        chooseWithFormats(kFormat, QJsonObject());
        focusOn(from);
        press(key);
        QCOMPARE(focused(), to);
    }

    void enterAndOtherKeys_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("to");
        QTest::newRow("enter in invoice no") << "invoiceNo" << int(Qt::Key_Return) << 0 << "invoiceDate";
        // The keypad's Enter arrives with the keypad modifier, which must not count as a held
        // modifier, unlike Shift or Control in the rows below.
        QTest::newRow("keypad enter in date") << "invoiceDate" << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                              << "purchaseMode";
        QTest::newRow("enter on purchase mode") << "purchaseMode" << int(Qt::Key_Return) << 0 << "use";
        // Enter moves on from text fields and the purchase mode, but the checkbox keeps it and the
        // focus stays.
        QTest::newRow("enter on aux left to it") << "aux" << int(Qt::Key_Return) << 0 << "aux";
        QTest::newRow("shift-enter does nothing") << "invoiceNo" << int(Qt::Key_Return) << int(Qt::ShiftModifier)
                                                  << "invoiceNo";
        // With no suggestions shown there is nothing to pick, and Enter does not move on without a
        // supplier.
        QTest::newRow("enter in supplier field without list") << "supplier" << int(Qt::Key_Return) << 0 << "supplier";
        QTest::newRow("control-right is a shortcut's") << "invoiceNo" << int(Qt::Key_Right) << int(Qt::ControlModifier)
                                                     << "invoiceNo";
        QTest::newRow("tab from upload to grid") << "upload" << int(Qt::Key_Tab) << 0 << "grid";
    }
    void enterAndOtherKeys()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, to);
        chooseWithFormats(kFormat, QJsonObject());
        focusOn(from);
        press(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(focused(), to);
    }

    void aHeldKeyMovesOneCell()
    {
        focusOn("invoiceNo");
        // The last argument marks the event as an auto-repeat, which is what a held key sends. It
        // is built by hand because QTest::keyClick sends a fresh press, and it must not move the
        // focus.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(m_section->invoiceNoField(), &repeat);
        QCoreApplication::processEvents();
        QCOMPARE(focused(), QStringLiteral("invoiceNo"));
    }

    // "Process File" under a personal format is no cell: the keys start again at the supplier field.
    void processFileIsReachedOnlyByTheMouse()
    {
        chooseWithFormats(kFormat, QJsonObject());
        // A chosen file shows the process button and disables upload until that file is dealt
        // with.
        invoice()->setFileName(QStringLiteral("bill.xlsx"));
        QVERIFY(m_section->processButton()->isVisible());
        QVERIFY(!m_section->uploadButton()->isEnabled());
        focusOn("processFile");
        // Down does nothing here, while Tab goes to the supplier field and not on to the grid.
        press(Qt::Key_Down);
        QCOMPARE(focused(), QStringLiteral("processFile"));
        press(Qt::Key_Tab);
        QCOMPARE(focused(), QStringLiteral("supplier"));
    }

    void searchSuppliersByNameIdOrGstin_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        // "Sun Drugs" is found through its GSTIN 29AB and "Kabir Agencies" through the letters
        // inside the name, so a match may be in any of the three texts and at any place.
        QTest::newRow("name, any case") << "ab" << QStringList{"Abel Pharma", "Sun Drugs", "Kabir Agencies",
                                                               "+ Create New Supplier"};
        QTest::newRow("supplier ID") << "sup-2" << QStringList{"Sun Drugs", "+ Create New Supplier"};
        QTest::newRow("gstin") << "27ZZ" << QStringList{"Kabir Agencies", "+ Create New Supplier"};
        QTest::newRow("nothing matches") << "qqq" << QStringList{"+ Create New Supplier"};
        // An empty query gives no entries at all, not even the one for creating a supplier.
        QTest::newRow("empty") << "" << QStringList{};
    }
    void searchSuppliersByNameIdOrGstin()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        const QList<SupplierSearchModel> all{supplier("SUP-1", "Abel Pharma", "29AA"),
                                             supplier("SUP-2", "Sun Drugs", "29AB"),
                                             supplier("SUP-3", "Kabir Agencies", "27zz9"),
                                             supplier("SUP-4", "Ram Medicals", "")};
        QStringList found;
        for (const SupplierSearchModel &s : PurchaseInvoiceSupplierSection::searchSuppliers(all, query))
            found << s.entityName;
        QCOMPARE(found, names);
    }

    // The search keeps each supplier's lowered texts from one search to the
    // next; it must keep every supplier that holds the query as text ignoring
    // case does, no more, in list order, then "+ Create New Supplier" alone:
    // over mixed case, scripts whose case folds beyond ASCII (the Kelvin sign
    // and the long s match "k" and "s"), letters outside the first plane, and
    // a list changed in place between searches.
    void keptSearchTextsFindWhatTextIgnoringCaseFinds()
    {
        // The measure: a plain case-insensitive contains on name, ID and GSTIN, with no kept
        // texts. Each hit is written as ID and name, so two suppliers that share one of them stay
        // apart.
        auto oracle = [](const QList<SupplierSearchModel> &all, const QString &query) {
            QStringList ids;
            if (query.isEmpty())
                return ids;
            for (const SupplierSearchModel &s : all)
                if (s.entityName.contains(query, Qt::CaseInsensitive) || s.supplierID.contains(query, Qt::CaseInsensitive)
                    || s.gstin.contains(query, Qt::CaseInsensitive))
                    ids << s.supplierID + QLatin1Char('|') + s.entityName;
            // The create entry has no supplier ID, so its text begins with the separator.
            ids << QStringLiteral("|+ Create New Supplier");
            return ids;
        };
        auto found = [](const QList<SupplierSearchModel> &result) {
            QStringList ids;
            for (const SupplierSearchModel &s : result)
                ids << s.supplierID + QLatin1Char('|') + s.entityName;
            return ids;
        };
        QList<SupplierSearchModel> all{
            supplier("SUP-001", "Abel Pharma", "29AAPFU0939F1ZV"),
            supplier("sup-002", "ABEL pharma Distributors", "29aapfu0939f1zv"),
            supplier("SUP-003", "Kabir Agencies", ""),
            supplier("SUP-004", QString::fromUtf8("\u212Aelvin Drugs"), "27KKK"), // Kelvin sign
            supplier("SUP-005", QString::fromUtf8("Ro\u017Fe Medicals"), ""),    // long s
            supplier("SUP-006", QString::fromUtf8("Pharmacie \u00C9lan"), "07ELAN"),
            supplier("SUP-007", QString::fromUtf8("pharmacie \u00E9lan"), ""),
            supplier("SUP-008", QString::fromUtf8("\u0936\u094D\u0930\u0940 \u0917\u0923\u0947\u0936 Medical"), "09GAN"),
            supplier("SUP-009", QString::fromUtf8("Stra\u00DFe Traders"), "STRASSE"),
            supplier("SUP-010", QString::fromUtf8("\u0130stanbul \u0131laç"), ""),
            supplier("SUP-011", QString::fromUtf8("\u03A3\u03BF\u03C6\u03AF\u03B1 \u03C2"), ""),
            supplier(QString::fromUtf8("SUP-\U00010400"), QString::fromUtf8("\U00010428 Deseret"), ""),
            supplier("SUP-013", "", "33XYZ"),
            supplier("", "No ID Yet", "")};
        QStringList queries{"a", "A", "ab", "ABEL PHARMA", "sup-00", "SUP-01", "29aap", "f1zv", "k", "K",
                            QString::fromUtf8("\u212A"), "kelvin", "s", "rose", QString::fromUtf8("\u017F"),
                            QString::fromUtf8("\u00E9lan"), QString::fromUtf8("\u00C9LAN"), "elan",
                            QString::fromUtf8("\u0917\u0923\u0947\u0936"), QString::fromUtf8("strasse"),
                            QString::fromUtf8("\u00DF"), QString::fromUtf8("SS"), QString::fromUtf8("i"),
                            QString::fromUtf8("\u0130"), QString::fromUtf8("\u0131"), QString::fromUtf8("\u03C3"),
                            QString::fromUtf8("\u03A3"), QString::fromUtf8("\U00010400"),
                            QString::fromUtf8("\U00010428"), " ", "-", "zzz", "33xyz"};
        // Every piece of one to three characters of every text, as typed and with its case turned.
        for (const SupplierSearchModel &s : all)
            for (const QString &text : {s.entityName, s.supplierID, s.gstin})
                for (int length = 1; length <= 3; ++length)
                    for (int at = 0; at + length <= text.size(); ++at) {
                        // Positions count UTF-16 units, so a letter outside the first plane can be
                        // cut in half, and such pieces are searched as well. Upper case can also
                        // be longer than the piece: the German sharp s becomes "SS".
                        const QString piece = text.mid(at, length);
                        queries << piece << piece.toUpper() << piece.toLower();
                    }

        // One index serves the whole test. Only that shows whether texts kept from an earlier list
        // are used wrongly for a later one.
        SupplierSearchIndex index;
        SupplierSearchModel createNew;
        createNew.entityName = QStringLiteral("+ Create New Supplier");
        // Captures by reference, so each call sees the suppliers and queries as they are then,
        // including the changes made further down.
        auto compareAll = [&](const char *when) {
            for (const QString &query : std::as_const(queries)) {
                const QList<SupplierSearchModel> result = PurchaseInvoiceSupplierSection::searchSuppliers(index, all, query);
                const QStringList got = found(result);
                const QStringList expected = oracle(all, query);
                // Compared by hand, because the message has to name the query and the stage among
                // a great many searches.
                if (got != expected)
                    QFAIL(qPrintable(QStringLiteral("%1, query \"%2\": found %3, expected %4")
                                         .arg(QLatin1String(when), query, got.join(", "), expected.join(", "))));
                // Compares the whole entry and not only its name, so no supplier ID or other value
                // may slip into the create entry.
                if (!query.isEmpty())
                    QVERIFY(result.last() == createNew);
            }
        };
        compareAll("first list");
        // A failure inside the lambda returns only from the lambda. Without this check the test
        // would go on and report follow-up failures.
        if (QTest::currentTestFailed())
            return;
        // An empty query must give nothing with the index too, even after it has kept texts for
        // the list.
        QVERIFY(PurchaseInvoiceSupplierSection::searchSuppliers(index, all, QString()).isEmpty());

        // Changed in place, grown, shrunk and replaced, searched with the same index each time.
        all[0].entityName.append(QStringLiteral(" Zeta"));
        all[2].gstin = QStringLiteral("29KABIR");
        all[3].entityName = QStringLiteral("Plain Kelvin");
        queries << "zeta" << "kabir" << "plain";
        compareAll("texts changed in place");
        if (QTest::currentTestFailed())
            return;
        all.append(supplier("SUP-099", "Zeta Lifecare", "36ZETA"));
        // Adding in front moves each earlier supplier by one place, so texts kept by position
        // would belong to the wrong supplier.
        all.prepend(supplier("SUP-098", QString::fromUtf8("\u212A\u212A Kelvins"), ""));
        compareAll("suppliers added");
        if (QTest::currentTestFailed())
            return;
        // Takes out SUP-005, the long s name, which stands at 5 since the insertion in front.
        // Later suppliers move up, and the last one goes as well.
        all.removeAt(5);
        all.removeLast();
        compareAll("suppliers removed");
        if (QTest::currentTestFailed())
            return;
        // One supplier in place of many: texts kept for the old, longer list must not produce hits
        // beyond its end.
        all = {supplier("N-1", "New Store Supplier", "29NEW")};
        compareAll("a new list");
        if (QTest::currentTestFailed())
            return;
        // With no suppliers, a query that is not empty must still return the create entry alone.
        all.clear();
        compareAll("no suppliers");
    }

    // The list of thousands lays out its rows a batch at a time: a row
    // highlighted beyond the first batch is still scrolled into view, and a
    // press on it picks it before the later batches are laid out.
    void aHighlightFarDownTheSuggestionsShowsAndIsPicked()
    {
        QList<SupplierSearchModel> many;
        for (int i = 0; i < 3000; ++i)
            many << supplier(QStringLiteral("SUP-%1").arg(i), QStringLiteral("Supplier %1").arg(i), QString());
        // 400 rows past the first batch, so the highlighted row is not laid out by the first pass
        // alone. It must also stay below 2999 for the press on the next row.
        const int highlighted = SupplierSuggestionsView::kLayoutBatch + 400;
        QString picked;
        SupplierSuggestionsView view(many, highlighted, [&picked](const SupplierSearchModel &s) { picked = s.supplierID; },
                                     400, 300, m_page);
        view.show();
        QCoreApplication::processEvents();
        QCOMPARE(view.highlightedRow(), highlighted);
        // The row's place is read after one turn of events and must lie within the visible part,
        // since a press outside it would hit nothing.
        const QRect row = view.visualRect(view.currentIndex());
        QVERIFY2(view.viewport()->rect().contains(row.center()), qPrintable(QStringLiteral("row at %1").arg(row.y())));
        // A press without release is enough to pick, so the test sends no full click.
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QCOMPARE(picked, QStringLiteral("SUP-%1").arg(highlighted));
        // One row height further down is the next row, which must give the next ID. This shows
        // that presses map to the right row and not just to the highlight.
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, row.center() + QPoint(0, row.height()));
        QCOMPARE(picked, QStringLiteral("SUP-%1").arg(highlighted + 1));

        // The rest are laid out over the next turns: the last row can be reached.
        QTRY_VERIFY(view.visualRect(view.suggestions()->index(2999)).isValid());
        view.scrollToBottom();
        QCoreApplication::processEvents();
        // Four pixels inside the lower left corner, so the point lies on the last row and not on
        // its edge.
        const QPoint bottom = view.viewport()->rect().bottomLeft() + QPoint(4, -4);
        QCOMPARE(view.indexAt(bottom).row(), 2999);
        // The view's own rowAt has to agree with Qt's indexAt at the same point.
        QCOMPARE(view.rowAt(bottom).row(), 2999);
    }

    // The whole choice by keys: type, wait for the suggestions, Down, Enter;
    // the keys end in the invoice number.
    void aSupplierIsChosenByKeysOnly()
    {
        // The personal format in this reply is what later shows the file row with "Personal
        // Format" chosen.
        m_server->setReply("/getSupplierExcelFormat/", {200, R"({"globalFormat":{},"localFormat":{"skuNameIndex":"A"}})"});
        invoice()->availableSuppliersList() = {supplier("SUP-1", "Ram Medicals", "29AAA"),
                                               supplier("SUP-2", "Ramesh Traders", "29BBB"),
                                               supplier("SUP-3", "Zen Pharma", "")};
        focusOn("supplier");
        QTest::keyClicks(m_section->supplierField(), "ram");
        QTRY_VERIFY(m_section->supplierSearch()->isListShown());
        // "ram" matches Ram Medicals and Ramesh Traders; with the create entry that makes three.
        QCOMPARE(m_section->supplierSearch()->optionCount(), 3);
        QCOMPARE(m_section->supplierSearch()->optionLabelAt(2), QStringLiteral("+ Create New Supplier"));
        // Down moves the highlight, not the focus.
        press(Qt::Key_Down);
        QCOMPARE(focused(), QStringLiteral("supplier"));
        // The first entry is highlighted when the list opens, so one Down leads to index 1, Ramesh
        // Traders, and Enter picks SUP-2.
        QCOMPARE(m_section->supplierSearch()->highlightedIndex(), 1);
        press(Qt::Key_Return);
        QTRY_COMPARE(invoice()->selectedSupplier().supplierID, QStringLiteral("SUP-2"));
        QCOMPARE(m_section->supplierField()->text(), QStringLiteral("Ramesh Traders"));
        // The name is written to the session as well as to the field, so the two do not differ
        // after a choice.
        QCOMPARE(PurchaseInvoiceData::supplierSearchText(), QStringLiteral("Ramesh Traders"));
        QTRY_COMPARE(focused(), QStringLiteral("invoiceNo"));
        QCOMPARE(m_section->gstinSuffix()->text(), QStringLiteral("(GSTIN:29BBB)"));
        QTRY_VERIFY(m_section->fileRow()->isVisible());
        QCOMPARE(m_section->formatBox()->currentText(), QStringLiteral("Personal Format"));
        QVERIFY(m_section->uploadButton()->isVisible());
        // No number yet: no duplicate check.
        QCOMPARE(m_server->countFor("/checkDuplicatePurchaseInvoice/"), 0);

        // Emptying the field lets the supplier go at once, the number stays.
        invoice()->setInvoiceNoText(QStringLiteral("A1"));
        focusOn("supplier");
        m_section->supplierField()->selectAll();
        // Selecting the text first makes one Backspace empty the field. The checks after it do not
        // poll, so the supplier has to go within the key press itself.
        QTest::keyClick(m_section->supplierField(), Qt::Key_Backspace);
        QCOMPARE(invoice()->selectedSupplier().supplierID, QString());
        QVERIFY(!m_section->fileRow()->isVisible());
        QCOMPARE(invoice()->invoiceNoController(), QStringLiteral("A1"));
    }

    void duplicateCheckSendsTheTrimmedNumber()
    {
        m_server->setReply("/checkDuplicatePurchaseInvoice/",
                           {200, R"({"isDuplicate":true,"message":"Invoice number 12 already exists for this supplier."})"});
        invoice()->setSelectedSupplier(supplier("S1", "Ram Medicals", "29AB"));
        focusOn("invoiceNo");
        // The blanks are part of the typed text, while the request further down must carry "12".
        QTest::keyClicks(m_section->invoiceNoField(), " 12 ");
        QVERIFY(invoice()->duplicateCheckTimer());
        // Typing only starts a timer and the request follows when it runs out, so the wait is
        // given a limit of three seconds.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countFor("/checkDuplicatePurchaseInvoice/"), 1, 3000);
        QCOMPARE(QJsonDocument::fromJson(m_server->requests().last().body).object(),
                 (QJsonObject{{"supplierID", "S1"}, {"invoiceNo", "12"}}));
        QTRY_VERIFY(invoice()->isDuplicateInvoice());
        QVERIFY(m_section->duplicateIcon()->isVisible());
        QCOMPARE(m_section->duplicateIcon()->toolTip(), QStringLiteral("Invoice number 12 already exists for this supplier."));
        // The answer shows in three places: the icon with the server's message as its tooltip, the
        // red field, and the message bar with "Warning: " in front.
        QVERIFY(m_section->invoiceNoField()->styleSheet().contains("red"));
        PurchaseMessageBar *bar = PurchaseMessageBar::current(m_page);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("Warning: Invoice number 12 already exists for this supplier."));
        // Typing again hides the bar and keeps the flag until the next answer.
        QTest::keyClick(m_section->invoiceNoField(), Qt::Key_Backspace);
        // The bar goes with the key press, before any new answer has arrived.
        QVERIFY(!PurchaseMessageBar::current(m_page));
        QVERIFY(invoice()->isDuplicateInvoice());
    }

    void noSupplierStartsNoCheck()
    {
        focusOn("invoiceNo");
        QTest::keyClicks(m_section->invoiceNoField(), "12");
        // Without a supplier there is nothing to check the number against, so typing must not even
        // start the timer.
        QVERIFY(!invoice()->duplicateCheckTimer());
        QCOMPARE(m_section->gstinSuffix()->text(), QStringLiteral("(GSTIN:)"));
    }

    // A reply about a supplier or number no longer in the fields sets nothing.
    void aLateReplyForOtherFieldsIsDropped_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("nothing changed") << "" << true;
        QTest::newRow("number changed") << "number" << false;
        // " 12" trims to the number that was asked about, so the reply still applies. The
        // comparison has to use trimmed text, or an added blank would drop a valid warning.
        QTest::newRow("only blanks added") << "blanks" << true;
        QTest::newRow("supplier changed") << "supplier" << false;
    }
    void aLateReplyForOtherFieldsIsDropped()
    {
        QFETCH(QString, change);
        QFETCH(bool, flagged);
        m_server->setReply("/checkDuplicatePurchaseInvoice/", {200, R"({"isDuplicate":true,"message":"dup"})"});
        // The server keeps the reply back until release, which leaves time to change the fields
        // while the request is open.
        m_server->hold("/checkDuplicatePurchaseInvoice/");
        invoice()->setSelectedSupplier(supplier("S1", "Ram Medicals", "29AB"));
        invoice()->setInvoiceNoText(QStringLiteral("12"));
        bool done = false;
        // The pointers are passed as parameters because a coroutine copies those into its frame,
        // while captures would stay in the lambda object.
        auto run = [](PurchaseInvoiceSupplierSection *section, bool *finished) -> QCoro::Task<void> {
            co_await section->checkDuplicateInvoice();
            *finished = true;
        };
        QCoro::Task<void> task = run(m_section, &done);
        // The change below must come after the request has reached the server; made earlier, it
        // would be part of the question and not a late change.
        QTRY_COMPARE(m_server->heldCount("/checkDuplicatePurchaseInvoice/"), 1);
        if (change == "number")
            invoice()->setInvoiceNoText(QStringLiteral("13"));
        else if (change == "blanks")
            invoice()->setInvoiceNoText(QStringLiteral(" 12"));
        else if (change == "supplier")
            invoice()->setSelectedSupplier(supplier("S2", "Zen Pharma", "29ZZ"));
        QVERIFY(m_server->release("/checkDuplicatePurchaseInvoice/"));
        // Waits for the whole check and not only for the reply, so the flag is read after the
        // decision to keep or drop it.
        QTRY_VERIFY(done);
        QCOMPARE(invoice()->isDuplicateInvoice(), flagged);
        // A dropped reply leaves the message empty too, so no warning text can appear without its
        // flag.
        QCOMPARE(invoice()->duplicateInvoiceWarning(), flagged ? QStringLiteral("dup") : QString());
    }

    void pickingASupplierChecksAFilledNumberAtOnce()
    {
        m_server->setReply("/getSupplierExcelFormat/", {200, R"({"globalFormat":{},"localFormat":{}})"});
        invoice()->availableSuppliersList() = {supplier("SUP-1", "Ram Medicals", "29AAA")};
        invoice()->setInvoiceNoText(QStringLiteral("INV-9"));
        // A flag from the previous supplier. Picking another one must clear it before the new
        // answer is there, which the check right after Enter proves.
        invoice()->setIsDuplicateInvoice(true);
        focusOn("supplier");
        QTest::keyClicks(m_section->supplierField(), "ram");
        QTRY_VERIFY(m_section->supplierSearch()->isListShown());
        press(Qt::Key_Return);
        QVERIFY(!invoice()->isDuplicateInvoice());
        // The number was set without typing, so this request comes from the pick itself.
        QTRY_COMPARE(m_server->countFor("/checkDuplicatePurchaseInvoice/"), 1);
        QCOMPARE(QJsonDocument::fromJson(m_server->requests().last().body).object().value("invoiceNo").toString(),
                 QStringLiteral("INV-9"));
    }

    void auxOnAndOffRestoresTheGstOfRowsWithAnItem()
    {
        PurchaseInvoiceRowData item;
        item.skuID = QStringLiteral("K1");
        item.quantity = QStringLiteral("10");
        item.pRate = QStringLiteral("100");
        item.mrp = QStringLiteral("150");
        item.gst = QStringLiteral("12");
        // A row with GST but no item: the switch leaves its 5 alone, and without quantity and rate
        // it adds nothing to the totals.
        PurchaseInvoiceRowData typed;
        typed.gst = QStringLiteral("5");
        invoice()->itemsList() = {item, typed};
        QTest::mouseClick(m_section->auxCheckBox(), Qt::LeftButton);
        QVERIFY(invoice()->isAux());
        QCOMPARE(invoice()->itemsList().at(0).gst, QString());
        QCOMPARE(invoice()->itemsList().at(1).gst, QStringLiteral("5"));
        // 10 x 100 without GST. The test runs no calculation of its own, so the click has to bring
        // the totals up to date.
        QCOMPARE(invoice()->totalAmount().toDouble(), 1000.0);
        QVERIFY(!m_section->gstinSuffix()->isVisible());
        invoice()->itemsList()[0].gst = QStringLiteral("28"); // typed while aux
        QTest::mouseClick(m_section->auxCheckBox(), Qt::LeftButton);
        QVERIFY(!invoice()->isAux());
        QCOMPARE(invoice()->itemsList().at(0).gst, QStringLiteral("12"));
        // Back at GST 12 the total is 1000 + 120. The 28 typed during aux is gone and must not
        // count, or the total would be 1280.
        QCOMPARE(invoice()->totalAmount().toDouble(), 1120.0);
    }

    void collapsingAndExpanding()
    {
        PurchaseSupplierProvider *state = m_bundle->supplier();
        QSignalSpy changes(state, &ChangeNotifier::changed);
        state->expandSupplierSection();
        // One call gives one change signal, so listeners are not told twice.
        QCOMPARE(changes.count(), 1);
        QVERIFY(state->isSupplierSectionExpanded());

        QTest::mouseClick(m_section->collapseTab(), Qt::LeftButton);
        // The click has to reach the shared state, and the panels follow that state: one is hidden
        // and the small tab shown in its place.
        QVERIFY(!state->isSupplierSectionExpanded());
        QVERIFY(!m_section->expandedPanel()->isVisible());
        QVERIFY(m_section->collapsedTab()->isVisible());
        QCOMPARE(m_section->collapsedTab()->findChild<QLabel *>("collapsedSupplierText")->text(),
                 QStringLiteral("Supplier Details"));
        QTest::mouseClick(m_section->collapsedTab(), Qt::LeftButton);
        QVERIFY(state->isSupplierSectionExpanded());
        QVERIFY(m_section->expandedPanel()->isVisible());
        // Opening the section again puts the keys in the supplier field, which takes some turns of
        // the event loop.
        QTRY_COMPARE(focused(), QStringLiteral("supplier"));

        // Two toggles cancel out, so the section must be open again afterwards.
        state->toggleSupplierExpandedView();
        state->toggleSupplierExpandedView();
        QVERIFY(state->isSupplierSectionExpanded());
        const int before = changes.count();
        state->refreshAfterSupplierRegistration();
        // Counted from a fresh start, because the clicks and toggles before have sent signals of
        // their own. The refresh tells listeners once and does not fold the section.
        QCOMPARE(changes.count(), before + 1);
        QVERIFY(state->isSupplierSectionExpanded());
    }

    // The four modes: view mode locks every input and the file row (which
    // would otherwise take a file into a saved purchase shown read-only).
    void modesLockTheSection_data()
    {
        QTest::addColumn<bool>("viewMode");
        QTest::addColumn<bool>("edit");
        QTest::newRow("new invoice or draft") << false << false;
        // Only viewMode decides the locks. The edit flag is varied to show that it changes none of
        // them.
        QTest::newRow("saved purchase read-only") << true << true;
        QTest::newRow("saved purchase being edited") << false << true;
        QTest::newRow("read-only without update") << true << false;
    }
    void modesLockTheSection()
    {
        QFETCH(bool, viewMode);
        QFETCH(bool, edit);
        chooseWithFormats(kFormat, QJsonObject());
        invoice()->setIsViewMode(viewMode);
        invoice()->setIsPurchaseEdit(edit);
        QCOMPARE(m_section->supplierField()->isReadOnly(), viewMode);
        QCOMPARE(m_section->auxCheckBox()->isEnabled(), !viewMode);
        QCOMPARE(m_section->invoiceNoField()->isReadOnly(), viewMode);
        QCOMPARE(m_section->invoiceDateField()->isReadOnly(), viewMode);
        QCOMPARE(m_section->purchaseModeBox()->isReadOnly(), viewMode);
        QCOMPARE(m_section->formatBox()->isReadOnly(), viewMode);
        QCOMPARE(m_section->viewButton()->isEnabled(), !viewMode);
        QCOMPARE(m_section->uploadButton()->isEnabled(), !viewMode);
        m_section->viewButton()->click();
        // click() on a disabled button does nothing, so in view mode both counters must stay at 0.
        m_section->uploadButton()->click();
        QCOMPARE(m_formatDialogs, viewMode ? 0 : 1);
        QCOMPARE(m_picks, viewMode ? 0 : 1);
        // Aux cannot be switched by keys either.
        const bool aux = invoice()->isAux();
        QTest::mouseClick(m_section->auxCheckBox(), Qt::LeftButton);
        // Outside view mode the click has to flip the flag, which proves that the click itself
        // works and the lock is what stops it.
        QCOMPARE(invoice()->isAux(), viewMode ? aux : !aux);
    }

    // Back from the file dialog the keys go on to Process File, or back to Upload Invoice
    // when no file was chosen.
    void aPickedFileSendsTheKeysToProcessFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("a file chosen") << "invoice.xlsx";
        QTest::newRow("the dialog cancelled") << "";
    }
    void aPickedFileSendsTheKeysToProcessFile()
    {
        QFETCH(QString, file);
        chooseWithFormats(kFormat, QJsonObject());
        // The file name is captured by value, since the section keeps this callback beyond the end
        // of the test function. An empty name stands for a cancelled dialog.
        m_section->setFileActions(
            [this, file](QWidget *) -> QCoro::Task<void> {
                invoice()->setFileName(file);
                // Setting the name and notifying happen before the finished task is returned, so
                // the section has updated its buttons when it decides where the keys go.
                invoice()->safeNotify();
                return []() -> QCoro::Task<void> { co_return; }();
            },
            [](QWidget *) -> QCoro::Task<void> { return []() -> QCoro::Task<void> { co_return; }(); });
        QPushButton *upload = m_section->uploadButton();
        // A hidden or disabled button cannot take the focus, so the test waits until the button
        // can.
        QTRY_VERIFY(upload->isVisible() && upload->isEnabled());
        upload->setFocus();
        QTRY_VERIFY(upload->hasFocus());
        upload->click();
        // With a file, upload is disabled and the process button is the next step; without one the
        // keys return to where they came from.
        QWidget *expected = file.isEmpty() ? static_cast<QWidget *>(upload) : m_section->processButton();
        QTRY_VERIFY(expected->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), expected);
    }

    void purchaseModeSetsThePaymentStatus_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("status");
        // Only index 0 leaves the purchase unpaid; the other two modes count as paid.
        QTest::newRow("Credit") << 0 << "Unpaid";
        QTest::newRow("On Purchase") << 1 << "Paid";
        QTest::newRow("Advance") << 2 << "Paid";
    }
    void purchaseModeSetsThePaymentStatus()
    {
        QFETCH(int, index);
        QFETCH(QString, status);
        // Starts at "Advance", so the first two rows are real changes, and the third picks the
        // mode that is already set.
        invoice()->setPurchaseMode(QStringLiteral("Advance"));
        // Sends the signal of a user's pick directly, without opening the list. The index must
        // lead to the same entry in kPurchaseModes as in the box.
        Q_EMIT m_section->purchaseModeBox()->activated(index);
        QCOMPARE(invoice()->purchaseMode(), PurchaseInvoiceSupplierSection::kPurchaseModes.at(index));
        QCOMPARE(invoice()->paymentStatus(), status);
        QCOMPARE(m_section->paymentStatusLabel()->text(), status);
    }

    // A personal format saved from "Create Format" is offered first and chosen.
    void aSavedPersonalFormatIsChosenNext()
    {
        std::function<void(QJsonObject)> saved;
        // Keeps the callback that the dialog would call on saving, so the test can save at a time
        // of its choosing. A new format must open editable and empty, although a predefined one
        // exists.
        m_section->setFormatDialog([&saved](QWidget *, bool editable, QJsonObject shown, std::function<void(QJsonObject)> after) {
            QVERIFY(editable);
            QVERIFY(shown.isEmpty());
            saved = std::move(after);
        });
        chooseWithFormats(QJsonObject(), kFormat, "Create Personal Format");
        QVERIFY(m_section->createFormatButton()->isVisible());
        QVERIFY(!m_section->uploadButton()->isVisible());
        m_section->createFormatButton()->click();
        QVERIFY(saved);
        // Plays the save. The new format has to become the chosen one without another request, and
        // the upload button takes the place of the create button.
        saved(QJsonObject{{"skuNameIndex", "B"}});
        QCOMPARE(invoice()->formatSelected(), QStringLiteral("Personal Format"));
        QVERIFY(invoice()->ownFormatSelected());
        QCOMPARE(m_section->formatBox()->currentText(), QStringLiteral("Personal Format"));
        QVERIFY(m_section->uploadButton()->isVisible());
        QVERIFY(!m_section->createFormatButton()->isVisible());
    }

    // The session's focus handles reach the section's controls.
    void focusStaticsPointAtTheSection()
    {
        // Code that holds only the session can move the keys through these handles, so each must
        // point at the control of the section now shown.
        QCOMPARE(PurchaseInvoiceData::supplierTextFocus().widget(), m_section->supplierField());
        QCOMPARE(PurchaseInvoiceData::invoiceNoFocus().widget(), m_section->invoiceNoField());
        QCOMPARE(PurchaseInvoiceData::paymentModeFocus().widget(), m_section->purchaseModeBox());
        QCOMPARE(PurchaseInvoiceData::processFileFocus().widget(), m_section->processButton());
        chooseWithFormats(QJsonObject(), QJsonObject());
        // With no format there is no file to process, so the same handle moves to the create
        // button. Callers need not know which of the two is shown.
        QCOMPARE(PurchaseInvoiceData::processFileFocus().widget(), m_section->createFormatButton());
    }
};

QTEST_MAIN(TestPurchaseSupplierSection)
#include "test_purchase_supplier_section.moc"
