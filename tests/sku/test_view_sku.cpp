/*
 * Drives the SKU page in the fixture's window against a local scripted server, and checks both the
 * requests it sends and what it then shows. Before each test a table of replies by path is filled,
 * and the server looks into it when a request arrives, so a test changes an answer by writing to
 * the table before the action that asks. An entry without a value holds the request unanswered.
 * Most tests open the page, wait for its loads to finish, act on it, and read the recorded
 * requests back.
 */
#include "core/models/drop_down_list_values.h"
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/state/search_request_counter.h"
#include "core/views/flash_bar.h"
#include "inventory/models/inventory_item.h"
#include "sku/models/sku_view_texts.h"
#include "sku/views/sku_duplicate_popup.h"
#include "sku/views/view_sku.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/png_base64.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/images/sku_picture_box.h"
#include "widgets/search/common_search.h"
#include "widgets/text/fitted_label.h"

#include "held_reply_server.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>

namespace {

// These are compared whole with a request's path, so the closing slash counts. The query is
// recorded apart from the path.
const QString kStock = QStringLiteral("/getTotalInventoryByskuID/");
const QString kStore = QStringLiteral("/getStoreSpecificDetails/");
const QString kPictures = QStringLiteral("/fetchResourceFromGcp/");
const QString kDelete = QStringLiteral("/checkAndDeleteSku/");
const QString kMark = QStringLiteral("/markSkuDuplicate/");
const QString kSearch = QStringLiteral("/searchProductForSales/");

// The rack, the box and sellLoose differ from the store reply set in init (R-7, B-2, false), so a
// test can see whether the store's values replaced the map's. The rate has no sign here.
QJsonObject viewedSku()
{
    return QJsonObject{{QStringLiteral("skuID"), QStringLiteral("SKU-000101")},
                       {QStringLiteral("medicine_name"), QStringLiteral("Pyrexol 650 15 Tablets")},
                       {QStringLiteral("product_name"), QStringLiteral("Pyrexol")},
                       {QStringLiteral("strength"), QStringLiteral("650mg")},
                       {QStringLiteral("pack"), QStringLiteral("15 Tablets")},
                       {QStringLiteral("packagingType"), QStringLiteral("Strip")},
                       {QStringLiteral("marketed_by"), QStringLiteral("Halvestra Labs")},
                       {QStringLiteral("gst"), QStringLiteral("12")},
                       {QStringLiteral("type"), QJsonArray{QStringLiteral("Schedule H"), QStringLiteral("Rx")}},
                       {QStringLiteral("rackNo"), QStringLiteral("R-OLD")},
                       {QStringLiteral("boxNo"), QStringLiteral("B-OLD")},
                       {QStringLiteral("sellLoose"), true}};
}

ScriptedReply json(const QJsonObject &object, int status = 200)
{
    return ScriptedReply{status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

// A body that is not a JSON object gives an empty object, so a comparison fails plainly instead of
// crashing.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

// The SKU view: its three loads one after the other, what it shows of the map
// and the store, its pictures, and the delete and duplicate flows.
class TestViewSku : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<HeldReplyServer> m_server;
    // The server's callback reads this table through the test object at each request. A key with
    // no value means "hold the reply"; a missing key means 404, except for the search path.
    QHash<QString, std::optional<ScriptedReply>> m_replies;

    // A "list" page is pushed first, so closing the view leaves a depth of 1. The returned pointer
    // is only borrowed: the view is deleted when it closes, and tests that wait for this keep a
    // QPointer.
    ViewSKU *open(const QJsonObject &map = viewedSku())
    {
        m_fixture->pushPage(QStringLiteral("list"));
        auto *view = new ViewSKU(map);
        m_fixture->navigator()->push(view);
        return view;
    }

    // The view's own requests, among everything the page asked for.
    QStringList paths() const
    {
        static const QStringList own{kStock, kStore, kPictures, kDelete, kMark, kSearch};
        QStringList list;
        // Keeps the order in which the server recorded the requests, which is what the tests of
        // the load order compare.
        for (const RecordedRequest &r : m_server->requests())
            if (own.contains(r.path))
                list << r.path;
        return list;
    }

    // Null means that the path was never asked for; tests wait on that or use it to show that
    // nothing was sent. The pointer leads into the server's own record, so read it before more
    // requests arrive.
    const RecordedRequest *last(const QString &path) const
    {
        for (auto it = m_server->requests().crbegin(); it != m_server->requests().crend(); ++it)
            if (it->path == path)
                return &*it;
        return nullptr;
    }

    // Null means that the popup did not show in time, so callers check the result first. The reply
    // set here stays in the table, and a test that goes on to delete has to replace it.
    SkuDuplicatePopup *openPopup(ViewSKU *view, bool canDelete)
    {
        m_replies.insert(kDelete, json({{QStringLiteral("canDelete"), canDelete}}));
        view->deleteButton()->click();
        if (!QTest::qWaitFor([view] { return view->popup() && view->popup()->isVisible(); }))
            return nullptr;
        return view->popup();
    }

    // Types the text as a user would and lets the search's pause pass.
    void typeAndWait(SkuDuplicatePopup *popup, const QString &text)
    {
        // The keys add to the text already in the field: "Py" and then "r" searches for "Pyr".
        QTest::keyClicks(popup->field(), text);
        // The event loop runs during this wait, so the search timer can fire, with 100 ms to
        // spare. The reply may still be on its way afterwards, which is why callers go on to wait
        // for the suggestions.
        QTest::qWait(SkuDuplicatePopup::kSearchDelayMs + 100);
    }

private Q_SLOTS:
    void init()
    {
        // Clears a value set in the shell that started the tests, so that only the test of the
        // silent request runs with a changed timeout.
        qunsetenv("BRIVANA_SKU_VIEW_TIMEOUT");
        m_fixture = std::make_unique<AppFixture>();
        m_replies.clear();
        // The quantity 12 and the tablets 4 become the stock line "12|4".
        m_replies.insert(kStock, json({{QStringLiteral("result"),
                                        QJsonObject{{QStringLiteral("month"), QString()},
                                                    {QStringLiteral("total_value"), 1200},
                                                    {QStringLiteral("total_quantity"), 12},
                                                    {QStringLiteral("total_tablets"), 4},
                                                    {QStringLiteral("inventoryDetails"), QJsonArray()}}}}));
        m_replies.insert(kStore, json({{QStringLiteral("rackNo"), QStringLiteral("R-7")},
                                       {QStringLiteral("boxNo"), QStringLiteral("B-2")},
                                       {QStringLiteral("sellLoose"), false}}));
        m_replies.insert(kPictures, json({{QStringLiteral("mediaLink"), QJsonArray{pngBase64(), pngBase64(QSize(8, 8), Qt::blue)}}}));
        m_replies.insert(kMark, json({{QStringLiteral("message"), QStringLiteral("marked")}}));
        // Returning std::nullopt tells the server to hold the request until a test releases it.
        m_server = std::make_unique<HeldReplyServer>([this](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            if (request.path == kSearch) {
                // The reply carries the number it was asked with.
                const QJsonObject asked = bodyOf(request);
                // The same three hits come back whatever was typed: two namesakes with different
                // IDs, then the viewed SKU itself. The tests choose by these positions, so the
                // order matters.
                QJsonArray result{QJsonObject{{QStringLiteral("medicine_name"), QStringLiteral("Pyrexol 650")},
                                              {QStringLiteral("skuID"), QStringLiteral("SKU-000201")}},
                                  QJsonObject{{QStringLiteral("medicine_name"), QStringLiteral("Pyrexol 650")},
                                              {QStringLiteral("skuID"), QStringLiteral("SKU-000202")}},
                                  QJsonObject{{QStringLiteral("medicine_name"), QStringLiteral("Pyrexol 650 15 Tablets")},
                                              {QStringLiteral("skuID"), QStringLiteral("SKU-000101")}}};
                // For searches the table serves only as a switch. An entry without a value holds
                // the reply, and removing the entry lets answers through again.
                if (m_replies.contains(kSearch) && !m_replies.value(kSearch))
                    return std::nullopt;
                return json({{QStringLiteral("result"), result}, {QStringLiteral("requestID"), asked.value(QStringLiteral("requestID"))}});
            }
            // Covers whatever else the page asks for, so a request that a test does not script
            // still gets an answer.
            if (!m_replies.contains(request.path))
                return ScriptedReply{404, "{}"};
            return m_replies.value(request.path);
        });
        // The address is known only once the server exists, and it must be set before a test opens
        // a view, whose loads use it.
        ApiConstants::setBaseUrl(m_server->baseUrl());
    }
    void cleanup()
    {
        // The window and its pages go before the server, so no page is left that could still ask
        // it for something.
        m_fixture.reset();
        m_server.reset();
        qunsetenv("BRIVANA_SKU_VIEW_TIMEOUT");
    }

    // A rate stored with its sign, as the choice list writes it, is shown with one sign.
    void aRateWithItsSignShowsOneSign()
    {
        QJsonObject map = viewedSku();
        map.insert(QStringLiteral("gst"), QStringLiteral("5%"));
        ViewSKU *view = open(map);
        QTRY_VERIFY(view->loadsFinished());
        QCOMPARE(view->shownValue(QStringLiteral("IGST %")), QStringLiteral("5%"));
        // Half of 5 is 2.5. The sign in the stored text must neither stop the division nor appear
        // twice.
        QCOMPARE(view->shownValue(QStringLiteral("SGST %")), QStringLiteral("2.5%"));
    }

    // The stock box is a fixed share of the window: on a small window its label
    // shrinks to fit rather than being cut.
    void theStockLabelFitsItsBoxOnASmallWindow()
    {
        // Resized before the view is opened, so the view is laid out for the small window from the
        // start.
        m_fixture->window()->resize(800, 560);
        ViewSKU *view = open();
        QTRY_VERIFY(view->loadsFinished());
        auto *label = view->findChild<FittedLabel *>(QStringLiteral("skuStockLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Total Inventory in hand"));
        QVERIFY(label->width() <= label->parentWidget()->width());
        // Measured with the font the label really draws with, since that is the one that shrinks;
        // its ordinary font would not show whether the text fits.
        QVERIFY(QFontMetricsF(label->shownFont()).horizontalAdvance(label->text()) <= label->contentsRect().width());
    }

    void theLoadsRunOneAfterTheOther()
    {
        ViewSKU *view = open();
        QTRY_VERIFY(view->loadsFinished());
        QCOMPARE(paths(), QStringList({kStock, kStore, kPictures}));
        // The stock request names the SKU in its query.
        QCOMPARE(QUrlQuery(last(kStock)->query).queryItemValue(QStringLiteral("skuID")),
                 QStringLiteral("SKU-000101"));
        QCOMPARE(view->stockText(), QStringLiteral("12|4"));
        QCOMPARE(view->stockValue()->text(), QStringLiteral("12|4"));
        // The store's values are written into the map the form will get.
        QCOMPARE(view->skuMap().value(QStringLiteral("rackNo")).toString(), QStringLiteral("R-7"));
        QCOMPARE(view->skuMap().value(QStringLiteral("sellLoose")).toBool(), false);
        QCOMPARE(view->shownValue(QStringLiteral("Rack Number")), QStringLiteral("R-7"));
        QCOMPARE(view->shownValue(QStringLiteral("Box Number")), QStringLiteral("B-2"));
        // The map says true and the store says false, so an unchecked box shows that the reply
        // won.
        QVERIFY(!view->sellLooseBox()->isChecked());
        QCOMPARE(view->shownValue(QStringLiteral("IGST %")), QStringLiteral("12%"));
        // The stored rate "12" is shown whole as IGST and split evenly, 6% each, between SGST and
        // CGST.
        QCOMPARE(view->shownValue(QStringLiteral("SGST %")), QStringLiteral("6%"));
        QCOMPARE(view->shownValue(QStringLiteral("CGST %")), QStringLiteral("6%"));
        QCOMPARE(view->shownValue(QStringLiteral("Type")), QStringLiteral("Schedule H, Rx"));
        QCOMPARE(view->shownValue(QStringLiteral("Company Name")), QStringLiteral("Halvestra Labs"));
        QCOMPARE(view->nameLabel()->text(), QStringLiteral("Pyrexol 650 15 Tablets"));
        // Two pictures, both arrows.
        QCOMPARE(view->pictureCount(), 2);
        QVERIFY(view->previousButton()->isVisible());
        QVERIFY(view->nextButton()->isVisible());
        // With two pictures the index goes from 0 to 1, and the next click wraps it round to 0.
        view->nextButton()->click();
        QCOMPARE(view->pictureIndex(), 1);
        view->nextButton()->click();
        QCOMPARE(view->pictureIndex(), 0);
    }

    void aMapKeptInMongoLoadsNoStock()
    {
        QJsonObject map = viewedSku();
        // Only an explicit false skips the stock request. The map of the other tests lacks this
        // key, and the stock is loaded for it.
        map.insert(QStringLiteral("inMongo"), false);
        ViewSKU *view = open(map);
        QTRY_VERIFY(view->loadsFinished());
        QCOMPARE(paths(), QStringList({kStore, kPictures}));
        // With no stock loaded, only the separator between the two empty numbers is shown.
        QCOMPARE(view->stockValue()->text(), QStringLiteral("|"));
    }

    void storeRepliesOverwriteTheMap_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("rack");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("loose");
        // A key missing from a good reply blanks the field, although the map held "R-OLD". The
        // text "true" counts as true, just like a JSON true.
        QTest::newRow("no rack in the reply blanks it") << 200 << QByteArray(R"({"boxNo":"B-9","sellLoose":"true"})")
                                                        << QString() << QStringLiteral("B-9") << true;
        QTest::newRow("an empty reply blanks all three") << 200 << QByteArray("{}") << QString() << QString() << false;
        // A failed request leaves all three values of the map alone, including sellLoose, which is
        // true there.
        QTest::newRow("a failure keeps the map's own") << 500 << QByteArray(R"({"error":"down"})")
                                                      << QStringLiteral("R-OLD") << QStringLiteral("B-OLD") << true;
    }
    void storeRepliesOverwriteTheMap()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, rack);
        QFETCH(QString, box);
        QFETCH(bool, loose);
        // Replaces the reply from init. This has to happen before the view opens, because opening
        // it starts the loads.
        m_replies.insert(kStore, ScriptedReply{status, body});
        ViewSKU *view = open();
        QTRY_VERIFY(view->loadsFinished());
        QCOMPARE(view->shownValue(QStringLiteral("Rack Number")), rack);
        QCOMPARE(view->shownValue(QStringLiteral("Box Number")), box);
        QCOMPARE(view->sellLooseBox()->isChecked(), loose);
    }

    void aSilentStockRequestDoesNotHoldTheView()
    {
        // A short timeout lets the view give up on the held stock request soon. It is set before
        // the view is created.
        qputenv("BRIVANA_SKU_VIEW_TIMEOUT", "0.3");
        m_replies.insert(kStock, std::nullopt);
        ViewSKU *view = open();
        QTRY_VERIFY_WITH_TIMEOUT(view->loadsFinished(), 5000);
        // The store and picture requests still go out after the stock request has given up, so a
        // silent server delays the chain but does not stop it.
        QCOMPARE(paths(), QStringList({kStock, kStore, kPictures}));
        QCOMPARE(view->stockText(), QStringLiteral("|"));
        QVERIFY(logContains(QStringLiteral("Failed to fetch balance data. Error: ")));
        QCOMPARE(view->shownValue(QStringLiteral("Rack Number")), QStringLiteral("R-7"));
    }

    void aFailedStockRequestIsLoggedAndLoadingGoesOn()
    {
        // The same outcome as with a silent server, but through an error reply, so no shortened
        // timeout is needed.
        m_replies.insert(kStock, ScriptedReply{500, R"({"error":"down"})"});
        ViewSKU *view = open();
        QTRY_VERIFY(view->loadsFinished());
        QCOMPARE(view->stockText(), QStringLiteral("|"));
        QVERIFY(logContains(QStringLiteral("Failed to fetch balance data. Error: ")));
        QCOMPARE(paths(), QStringList({kStock, kStore, kPictures}));
    }

    void noPicturesNoArrows_data()
    {
        QTest::addColumn<QByteArray>("body");
        // A missing key, a null and a body that cannot be parsed must all end the same way: no
        // pictures and no arrows.
        QTest::newRow("no mediaLink") << QByteArray("{}");
        QTest::newRow("null mediaLink") << QByteArray(R"({"mediaLink":null})");
        QTest::newRow("not JSON") << QByteArray("<html>");
    }
    void noPicturesNoArrows()
    {
        QFETCH(QByteArray, body);
        m_replies.insert(kPictures, ScriptedReply{200, body});
        ViewSKU *view = open();
        // The wait ends when the loads are finished or when the third request, the one for
        // pictures, has been recorded. The pause after it leaves time for that reply to be
        // handled.
        QTRY_VERIFY(view->loadsFinished() || paths().size() == 3);
        QTest::qWait(100);
        QCOMPARE(view->pictureCount(), 0);
        QVERIFY(!view->previousButton()->isVisible());
        QVERIFY(!view->nextButton()->isVisible());
    }

    void onePictureShowsBothArrows()
    {
        m_replies.insert(kPictures, json({{QStringLiteral("mediaLink"), QJsonArray{pngBase64()}}}));
        ViewSKU *view = open();
        QTRY_VERIFY(view->loadsFinished());
        QCOMPARE(view->pictureCount(), 1);
        // One picture is enough for both arrows; they are hidden only when there is none.
        QVERIFY(view->previousButton()->isVisible());
        QVERIFY(view->nextButton()->isVisible());
        const QList<SkuPictureBox *> boxes = view->carousel()->findChildren<SkuPictureBox *>();
        QCOMPARE(boxes.size(), 1);
        // A box that shows no placeholder has taken the picture from the reply, so this checks
        // more than the count.
        QVERIFY(!boxes.first()->showsPlaceholder());
    }

    void restrictedPackagingHidesSellLoose_data()
    {
        QTest::addColumn<QByteArray>("restrictions");
        QTest::addColumn<bool>("shown");
        // The viewed SKU has the packaging type "Strip" and the pack "15 Tablets". The first row
        // matches the type, the second matches a part of the pack text, and "Bottle" matches
        // neither.
        QTest::newRow("the packaging type is restricted") << QByteArray(R"({"packagingType":["Strip"]})") << false;
        QTest::newRow("the pack holds a restricted text") << QByteArray(R"({"pack":["Tablets"]})") << false;
        QTest::newRow("nothing restricted") << QByteArray(R"({"packagingType":["Bottle"]})") << true;
    }
    void restrictedPackagingHidesSellLoose()
    {
        QFETCH(QByteArray, restrictions);
        QFETCH(bool, shown);
        // The other keys are present but empty, so only the restrictions vary. The raw text is
        // left open at its end, and the row's object and the closing brace complete it.
        const QByteArray document = R"({"categories":{},"variant":[],"formList":[],"packs":[],"temperatures":[],
            "drugType":[],"trades":[],"sellingStatus":[],"skuNameParameters":[],"packagingType":[],"gst":[],
            "strength":[],"sellLooseRestrictions":)" + restrictions + "}";
        QVERIFY(!DropDownListValues::instance()->fillInOrder(document));
        // The store sells it loose: only the restriction hides the box.
        m_replies.insert(kStore, json({{QStringLiteral("sellLoose"), true}}));
        ViewSKU *view = open();
        QTRY_VERIFY(view->loadsFinished());
        // isVisibleTo asks whether the box itself is hidden within the view, whatever the state of
        // the window around it.
        QCOMPARE(view->sellLooseBox()->isVisibleTo(view), shown);
        // The box is ticked even while hidden: the restriction changes whether it is shown, not
        // its value.
        QVERIFY(view->sellLooseBox()->isChecked());
        // A click changes nothing.
        if (shown) {
            view->sellLooseBox()->click();
            QVERIFY(view->sellLooseBox()->isChecked());
        }
        // The list values are one instance shared by the whole run, so the restrictions are
        // emptied again for the tests that follow.
        QVERIFY(!DropDownListValues::instance()->fillInOrder(QByteArray(R"({"categories":{},"variant":[],"formList":[],
            "packs":[],"temperatures":[],"drugType":[],"trades":[],"sellingStatus":[],"skuNameParameters":[],
            "packagingType":[],"gst":[],"strength":[],"sellLooseRestrictions":{}})")));
    }

    void gstHalves_data()
    {
        QTest::addColumn<QString>("gst");
        QTest::addColumn<QString>("half");
        // The result carries one sign whether or not the input had one, and whole halves get no
        // decimals: "12" gives "6%" and "18%" gives "9%".
        QTest::newRow("12") << "12" << "6%";
        QTest::newRow("5%") << "5%" << "2.5%";
        QTest::newRow("18%") << "18%" << "9%";
        QTest::newRow("0") << "0" << "0%";
        // "Nil" passes through unchanged, while other text without a number, such as "GST" below,
        // gives an empty text.
        QTest::newRow("Nil") << "Nil" << "Nil";
        QTest::newRow("empty") << "" << "";
        // Half of 0.25 is 0.125, which is shown with one decimal as 0.1%.
        QTest::newRow("0.25") << "0.25" << "0.1%";
        QTest::newRow("no number") << "GST" << "";
    }
    void gstHalves()
    {
        QFETCH(QString, gst);
        QFETCH(QString, half);
        QCOMPARE(SkuViewTexts::gstHalf(gst), half);
    }

    void mapTexts_data()
    {
        QTest::addColumn<QJsonObject>("map");
        QTest::addColumn<QStringList>("type");
        QTest::addColumn<QString>("gst");
        // A single text becomes a list of one. The empty gst falls back to IGST, so "18" is used.
        QTest::newRow("type as one text, GST from IGST")
            << QJsonObject{{"type", "OTC"}, {"gst", ""}, {"IGST", "18"}} << QStringList{"OTC"} << QStringLiteral("18");
        // A type that is neither a text nor a list gives an empty list. The rate keeps its stored
        // form, with no sign added at this stage.
        QTest::newRow("type as a number") << QJsonObject{{"type", 5}, {"gst", "5"}} << QStringList() << QStringLiteral("5");
        QTest::newRow("nulls") << QJsonObject{{"type", QJsonValue::Null}, {"gst", QJsonValue::Null}} << QStringList()
                               << QString();
    }
    void mapTexts()
    {
        QFETCH(QJsonObject, map);
        QFETCH(QStringList, type);
        QFETCH(QString, gst);
        const SkuViewTexts texts = SkuViewTexts::fromMap(map);
        QCOMPARE(texts.type, type);
        QCOMPARE(texts.gst, gst);
        // None of the rows has a sellLoose key, and a missing key reads as false.
        QCOMPARE(texts.sellLoose, false);
    }

    // Global search opens the view by name with its hit's map.
    void theViewOpensByNameWithAMap_data()
    {
        QTest::addColumn<QVariant>("argument");
        // The caller may hand the map over in either form, and the view must read the same SKU
        // from both.
        QTest::newRow("a JSON object") << QVariant(viewedSku());
        QTest::newRow("a variant map") << QVariant(viewedSku().toVariantMap());
    }
    void theViewOpensByNameWithAMap()
    {
        QFETCH(QVariant, argument);
        QWidget *page = m_fixture->navigator()->pushNamed(QStringLiteral("ViewSKU"), {argument});
        // The cast gives null if the name leads to some other page, so the check after it also
        // covers the route.
        auto *view = qobject_cast<ViewSKU *>(page);
        QVERIFY(view);
        QCOMPARE(view->skuMap().value(QStringLiteral("skuID")).toString(), QStringLiteral("SKU-000101"));
        // The name comes from the map alone and is there before the loads have finished.
        QCOMPARE(view->nameLabel()->text(), QStringLiteral("Pyrexol 650 15 Tablets"));
        QTRY_VERIFY(view->loadsFinished());
    }

    void escapeClosesTheView()
    {
        ViewSKU *view = open();
        QPointer<ViewSKU> alive(view);
        // The key is sent to the widget that has the focus, so the test waits until the focus is
        // within the view.
        QTRY_VERIFY(view->hasFocus() || view->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!alive);
        // The one page left is the "list" page that open() pushed below the view.
        QCOMPARE(m_fixture->navigator()->depth(), 1);
    }

    void theFormGetsTheMapWithTheStoresValues()
    {
        ViewSKU *view = open();
        QTRY_VERIFY(view->loadsFinished());
        // The form is opened after the loads on purpose: the map it gets then holds the store's
        // rack "R-7" and no longer "R-OLD".
        view->openEdit();
        Navigator *navigator = m_fixture->navigator();
        QCOMPARE(Navigator::routeName(navigator->currentPage()), QStringLiteral("EditSKU"));
        const QVariantList args = Navigator::routeArguments(navigator->currentPage());
        // The arguments are read by position, so their number and order are fixed: the map first,
        // the two loaded pictures at index 2.
        QCOMPARE(args.size(), 5);
        QCOMPARE(args.at(0).toJsonObject().value(QStringLiteral("rackNo")).toString(), QStringLiteral("R-7"));
        QCOMPARE(args.at(1).toBool(), true);
        QCOMPARE(args.at(2).toStringList().size(), 2);
        QCOMPARE(args.at(3).toBool(), false);
        QCOMPARE(args.at(4).toString(), QString());
        // Back to the view first, so that the page read after the next click is the one the
        // statement button opened.
        navigator->pop();
        view->statementButton()->click();
        QCOMPARE(Navigator::routeArguments(navigator->currentPage()),
                 QVariantList({QStringLiteral("SKU-000101"), QStringLiteral("Pyrexol 650 15 Tablets")}));
    }

    void theStockValueOpensTheInventoryScreen()
    {
        ViewSKU *view = open();
        QTRY_VERIFY(view->loadsFinished());
        // The click asks for the stock again and the screen opens only after the reply, which is
        // why the page is waited for.
        view->stockValue()->click();
        Navigator *navigator = m_fixture->navigator();
        QTRY_COMPARE(Navigator::routeName(navigator->currentPage()), QStringLiteral("EditInventoryScreen"));
        const QVariantList args = Navigator::routeArguments(navigator->currentPage());
        QCOMPARE(args.size(), 5);
        // The reply held the number 12, and the item carries it as text.
        QCOMPARE(args.at(0).value<InventoryItem>().totalQuantity, QStringLiteral("12"));
        QCOMPARE(args.at(1).toString(), QStringLiteral("Pyrexol 650 15 Tablets"));
        QCOMPARE(args.at(2).toString(), QStringLiteral("SKU-000101"));
        QCOMPARE(args.at(4).toBool(), false);
        // The inventory screen's callback sets the stock line.
        const auto changed = args.at(3).value<InventoryChangeCallback>();
        QVERIFY(changed);
        InventoryItem updated;
        updated.totalQuantity = QStringLiteral("3");
        updated.totalTablets = QStringLiteral("7");
        // Called by hand while the inventory screen is on top: the view below takes 3 and 7 and
        // shows "3|7" without a new request.
        changed(updated, 0, 0);
        QCOMPARE(view->stockText(), QStringLiteral("3|7"));
        navigator->pop();
        // A failed stock request opens nothing.
        m_replies.insert(kStock, ScriptedReply{500, "{}"});
        // The stock reply is now a 500, so the click must log the failure and leave the view as
        // the current page.
        view->stockValue()->click();
        QTRY_VERIFY(logCount(QStringLiteral("Failed to fetch balance data. Error: ")) >= 1);
        QCOMPARE(navigator->currentPage(), static_cast<QWidget *>(view));
    }

    void theCheckDecidesOnSkip_data()
    {
        QTest::addColumn<bool>("canDelete");
        QTest::newRow("may be deleted") << true;
        QTest::newRow("has stock or bills") << false;
    }
    void theCheckDecidesOnSkip()
    {
        QFETCH(bool, canDelete);
        ViewSKU *view = open();
        QTRY_VERIFY(view->loadsFinished());
        SkuDuplicatePopup *popup = openPopup(view, canDelete);
        QVERIFY(popup);
        const RecordedRequest *check = last(kDelete);
        QVERIFY(check);
        // onlyCheck is true, so this request only asks whether the SKU may be deleted. Deleting
        // takes a second request with false.
        QCOMPARE(bodyOf(*check), QJsonObject({{"skuID", "SKU-000101"}, {"onlyCheck", true}}));
        // The skip link, which deletes without naming a duplicate, exists only when the check
        // allows deletion. Otherwise it is null and not merely hidden.
        QCOMPARE(popup->skipLink() != nullptr, canDelete);
        QVERIFY(!view->isCheckingDelete());
        // Nothing has been chosen yet, so there is nothing to submit.
        QVERIFY(!popup->submitButton()->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(popup->field()));
    }

    void aFailedCheckOpensNoPopup()
    {
        ViewSKU *view = open();
        QTRY_VERIFY(view->loadsFinished());
        m_replies.insert(kDelete, ScriptedReply{500, R"({"error":"down"})"});
        view->deleteButton()->click();
        // Waits first for the request and then for the flag to fall. The flag alone could also be
        // down because the check had not begun.
        QTRY_VERIFY(last(kDelete));
        QTRY_VERIFY(!view->isCheckingDelete());
        // Gives a popup time to appear, so that its absence afterwards means something.
        QTest::qWait(100);
        QVERIFY(!view->popup());
    }

    void submitMarksTheViewedSkuAnAliasOfTheChosenOne()
    {
        ViewSKU *view = open();
        QPointer<ViewSKU> alive(view);
        QTRY_VERIFY(view->loadsFinished());
        SkuDuplicatePopup *popup = openPopup(view, false);
        QVERIFY(popup);
        typeAndWait(popup, QStringLiteral("Py"));
        QTRY_VERIFY(last(kSearch));
        const QJsonObject asked = bodyOf(*last(kSearch));
        QCOMPARE(asked.value(QStringLiteral("search_data")).toString(), QStringLiteral("Py"));
        QCOMPARE(asked.value(QStringLiteral("resultCount")).toString(), QStringLiteral("10"));
        // The number sent is the counter's current value, and the reply hands it back so that an
        // outdated answer can be recognised.
        QCOMPARE(asked.value(QStringLiteral("requestID")).toString(), QString::number(SearchRequestCounter::current()));
        QTRY_COMPARE(popup->suggestions().size(), 3);
        // Namesakes keep their own IDs.
        QCOMPARE(popup->suggestions().at(0).value(QStringLiteral("skuID")).toString(), QStringLiteral("SKU-000201"));
        QCOMPARE(popup->suggestions().at(1).value(QStringLiteral("skuID")).toString(), QStringLiteral("SKU-000202"));
        // The keys below act on the open list, so the test waits until it is shown.
        QTRY_VERIFY(popup->search()->isListShown());
        // Arrows and Enter choose the second namesake.
        QTest::keyClick(popup->field(), Qt::Key_Down);
        // One Down and Enter end on the second hit, SKU-000202, so the first one is already marked
        // when the list opens.
        QTest::keyClick(popup->field(), Qt::Key_Return);
        QCOMPARE(popup->chosen().value(QStringLiteral("skuID")).toString(), QStringLiteral("SKU-000202"));
        QVERIFY(popup->submitButton()->isEnabled());
        popup->submitButton()->click();
        QTRY_VERIFY(last(kMark));
        // The chosen SKU goes in as skuID and the viewed one as aliasSkuID. Exchanging the two
        // would mark the wrong SKU as the duplicate.
        QCOMPARE(bodyOf(*last(kMark)),
                 QJsonObject({{"skuID", "SKU-000202"}, {"aliasSkuID", "SKU-000101"}, {"skuName", "Pyrexol 650"}}));
        QTRY_VERIFY(!alive);
        // The message belongs to the window, so it can be read after the view is gone.
        QCOMPARE(FlashBar::current(m_fixture->window())->text(), QStringLiteral("Sku marked duplicate."));
        QCOMPARE(m_fixture->navigator()->depth(), 1);
    }

    void noSkuIsMarkedADuplicateOfItself()
    {
        ViewSKU *view = open();
        QTRY_VERIFY(view->loadsFinished());
        SkuDuplicatePopup *popup = openPopup(view, false);
        QVERIFY(popup);
        typeAndWait(popup, QStringLiteral("Pyr"));
        QTRY_COMPARE(popup->suggestions().size(), 3);
        // The suggestions and the options of the search list are waited for separately, because
        // choose() works on the options.
        QTRY_COMPARE(popup->search()->optionCount(), 3);
        popup->search()->choose(2); // the viewed SKU itself
        QCOMPARE(popup->chosen().value(QStringLiteral("skuID")).toString(), QStringLiteral("SKU-000101"));
        // The choice itself is accepted, but the button stays off while the chosen ID equals the
        // viewed one.
        QVERIFY(!popup->submitButton()->isEnabled());
        // A click on a disabled button does nothing. After the pause, no mark request may have
        // been recorded.
        popup->submitButton()->click();
        QTest::qWait(100);
        QVERIFY(!last(kMark));
        // A choice does not outlive its opening of the popup.
        popup->field()->clear();
        typeAndWait(popup, QStringLiteral("Py"));
        QTRY_COMPARE(popup->search()->optionCount(), 3);
        // A valid choice turns the button on, so the check after reopening shows that this choice
        // was dropped.
        popup->search()->choose(0);
        QVERIFY(popup->submitButton()->isEnabled());
        popup->reject();
        // The pointer is taken again from the view and not reused after the popup was closed.
        popup = openPopup(view, false);
        QVERIFY(popup);
        QVERIFY(popup->chosen().isEmpty());
        QVERIFY(!popup->submitButton()->isEnabled());
        // Editing the text after a choice drops it.
        typeAndWait(popup, QStringLiteral("Py"));
        QTRY_COMPARE(popup->suggestions().size(), 3);
        QTRY_COMPARE(popup->search()->optionCount(), 3);
        popup->search()->choose(1);
        QVERIFY(popup->submitButton()->isEnabled());
        // One deleted character is enough: the text no longer stands for the chosen SKU, so the
        // button goes off.
        QTest::keyClick(popup->field(), Qt::Key_Backspace);
        QVERIFY(!popup->submitButton()->isEnabled());
    }

    void skipDeletesTheViewedSku()
    {
        m_replies.insert(kDelete, json({{QStringLiteral("canDelete"), true}}));
        ViewSKU *view = open();
        QPointer<ViewSKU> alive(view);
        QTRY_VERIFY(view->loadsFinished());
        SkuDuplicatePopup *popup = openPopup(view, true);
        QVERIFY(popup);
        // The check and the deletion use the same path, so the reply is exchanged between the two
        // requests.
        m_replies.insert(kDelete, json({{QStringLiteral("deleted"), true}}));
        popup->skipLink()->click();
        QTRY_VERIFY(!alive);
        // The last request on this path is the deletion, with onlyCheck false; the check went
        // before it.
        QCOMPARE(bodyOf(*last(kDelete)), QJsonObject({{"skuID", "SKU-000101"}, {"onlyCheck", false}}));
        QCOMPARE(FlashBar::current(m_fixture->window())->text(), QStringLiteral("Sku deleted successfully."));
    }

    void aRefusedMarkStillClosesWithoutSuccess()
    {
        ViewSKU *view = open();
        QPointer<ViewSKU> alive(view);
        QTRY_VERIFY(view->loadsFinished());
        SkuDuplicatePopup *popup = openPopup(view, false);
        QVERIFY(popup);
        typeAndWait(popup, QStringLiteral("Py"));
        QTRY_COMPARE(popup->suggestions().size(), 3);
        QTRY_COMPARE(popup->search()->optionCount(), 3);
        popup->search()->choose(0);
        // Only the mark request fails. The view still closes, and the test makes sure that no
        // message claims success.
        m_replies.insert(kMark, ScriptedReply{500, R"({"error":"down"})"});
        popup->submitButton()->click();
        QTRY_VERIFY(!alive);
        FlashBar *bar = FlashBar::current(m_fixture->window());
        // There may be no message at all or one with another text; only the success text is ruled
        // out.
        QVERIFY(!bar || bar->text() != QStringLiteral("Sku marked duplicate."));
    }

    void onlyTheLatestSearchFillsTheList()
    {
        ViewSKU *view = open();
        QTRY_VERIFY(view->loadsFinished());
        SkuDuplicatePopup *popup = openPopup(view, false);
        QVERIFY(popup);
        // An entry without a value makes the server hold the next search, so the older request
        // stays open while a newer one is answered.
        m_replies.insert(kSearch, std::nullopt); // held back
        typeAndWait(popup, QStringLiteral("Py"));
        QTRY_COMPARE(m_server->heldCount(), 1);
        // Removing the entry lets later searches be answered at once. The request already held
        // stays held until it is released.
        m_replies.remove(kSearch);
        typeAndWait(popup, QStringLiteral("r"));
        QTRY_COMPARE(popup->suggestions().size(), 3);
        // The older request answers last: it empties the list and fills nothing.
        m_server->release([](const RecordedRequest &) { return true; }, [](const RecordedRequest &request) {
            // Hands back the number the older request was sent with, so the reply is well formed
            // and merely out of date.
            const QJsonObject asked = bodyOf(request);
            return std::optional<ScriptedReply>(json(
                {{QStringLiteral("result"), QJsonArray{QJsonObject{{"medicine_name", "Stale"}, {"skuID", "SKU-9"}}}},
                 {QStringLiteral("requestID"), asked.value(QStringLiteral("requestID"))}}));
        });
        // The count goes from 3 to 0 and not to 1: the "Stale" hit must not get into the list.
        QTRY_COMPARE(popup->suggestions().size(), 0);
    }

    void aPendingSearchIsReplacedByTheNextKeystroke()
    {
        ViewSKU *view = open();
        QTRY_VERIFY(view->loadsFinished());
        SkuDuplicatePopup *popup = openPopup(view, false);
        QVERIFY(popup);
        QTest::keyClicks(popup->field(), QStringLiteral("Py"));
        // This pause is meant to be shorter than the search delay, so the next key arrives while
        // the first search is still waiting.
        QTest::qWait(200);
        QTest::keyClicks(popup->field(), QStringLiteral("r"));
        QTest::qWait(SkuDuplicatePopup::kSearchDelayMs + 150);
        int searches = 0;
        for (const RecordedRequest &r : m_server->requests())
            searches += r.path == kSearch ? 1 : 0;
        // Two separate searches would give 2 here. The single request carries the whole text
        // "Pyr", so the new key restarted the wait.
        QCOMPARE(searches, 1);
        QCOMPARE(bodyOf(*last(kSearch)).value(QStringLiteral("search_data")).toString(), QStringLiteral("Pyr"));
    }

    void escapeClosesThePopupAndKeepsTheView()
    {
        ViewSKU *view = open();
        QTRY_VERIFY(view->loadsFinished());
        SkuDuplicatePopup *popup = openPopup(view, true);
        QVERIFY(popup);
        QPointer<SkuDuplicatePopup> alive(popup);
        QTest::keyClick(popup->field(), Qt::Key_Escape);
        // Closing may delete the popup or just hide it, and both count as closed.
        QTRY_VERIFY(!alive || !alive->isVisible());
        QCOMPARE(m_fixture->navigator()->currentPage(), static_cast<QWidget *>(view));
        // Escape must leave no trace on the server: nothing has been marked as a duplicate.
        QVERIFY(!last(kMark));
    }
};

// Supplies main() and runs each slot between init and cleanup, once per row where a matching
// "_data" slot exists. The moc file is included below because the class with Q_OBJECT is defined
// in this source file and not in a header.
QTEST_MAIN(TestViewSku)
#include "test_view_sku.moc"
