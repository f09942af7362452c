// The layers of the application library point one way, and no two source
// units include each other, directly or round a circle:
//   core/      includes only core/
//   widgets/   includes core/ and widgets/
//   a feature  includes core/, widgets/, itself and the features it calls
//              (kFeatureOrder below: a feature calls only features before it)
//   root/      the composition root, may include anything; nothing includes it
//   src/host/  includes only root/ and core/ (the entry and the platform services)
// The folders' include graph has no circle, whatever the table says, and the
// README's Layout table gives the same order.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// A feature folder and the features whose operations it calls.
struct Feature {
    QString folder;
    QStringList calls;
};

// The feature folders in their one order, lowest first. A feature calls only
// features before it, through the headers of the operations the callee offers
// to others. Add a call when a feature really needs one; where the callee
// comes after it, the caller declares a hook that the root wires instead, or
// opens the callee's screen by name.
const QList<Feature> kFeatureOrder{
    {QStringLiteral("shortcuts"), {}},
    // The A5 purchase bill prints the model the purchase screens fill; the preview's share
    // hands its message to a sender that the root wires to sales.
    {QStringLiteral("printing"), {}},
    // Sign-in loads the store's shortcut template. The extra online discount the splash
    // reads is a step that sales registers; the terminal form renames a terminal of store
    // administration through hooks: the root wires both.
    {QStringLiteral("startup"), {QStringLiteral("shortcuts")}},
    // The inventory editing screen records itself with screen tracking and gives the
    // grid-focus key its rows.
    {QStringLiteral("inventory"), {QStringLiteral("shortcuts")}},
    // The SKU screens record themselves with screen tracking and grid focus, and the view
    // reads a SKU's stock and searches SKUs through inventory's services; the inventory
    // editing screen opens by name.
    {QStringLiteral("sku"), {QStringLiteral("shortcuts"), QStringLiteral("inventory")}},
    // The reports' CSV export, for the screens that export themselves.
    {QStringLiteral("reports"), {}},
    // The purchase invoice fills the purchase bill to print; a submission reviews the SKUs'
    // open negative stock through inventory's services; the item grid gives the grid-focus
    // key its rows; the purchase list exports itself through the reports' export.
    {QStringLiteral("purchase"),
     {QStringLiteral("printing"), QStringLiteral("inventory"), QStringLiteral("shortcuts"), QStringLiteral("reports")}},
    // The supplier screens read the purchase view model and the supplier and entity services,
    // print a purchase as the A5 bill, and open the invoice's registration form by name.
    {QStringLiteral("supplier"), {QStringLiteral("printing"), QStringLiteral("purchase")}},
    // A bill tab holds the four print models of its bills; a submission reviews the SKUs' open
    // negative stock; the billing screens take the store's keys through the sales shortcut
    // dispatcher and screen tracking. The customers' tabs are kept by the sales tab list and a
    // past sale's terminal name comes from a core service, so sales includes neither customer
    // nor store administration.
    {QStringLiteral("sales"), {QStringLiteral("printing"), QStringLiteral("inventory"), QStringLiteral("shortcuts")}},
    // A transfer row takes its product search, the SKU's batches and picture from sales; the
    // transfer screen records itself with screen tracking and gives the grid-focus key its rows.
    {QStringLiteral("transfer"), {QStringLiteral("sales"), QStringLiteral("shortcuts")}},
    {QStringLiteral("customer"), {}},
    {QStringLiteral("search"), {}},
    {QStringLiteral("promotions"), {}},
    {QStringLiteral("migration"), {}},
    // A terminal's compact-sales switch writes the terminal's record in core/session, which the
    // sales session follows; the terminal form of start-up opens by its screen name.
    {QStringLiteral("setup"), {}},
};

QStringList featureNames(const QList<Feature> &order)
{
    QStringList names;
    for (const Feature &feature : order)
        names << feature.folder;
    return names;
}

QStringList callsOf(const QList<Feature> &order, const QString &folder)
{
    for (const Feature &feature : order)
        if (feature.folder == folder)
            return feature.calls;
    return {};
}

// Calls of the table that do not point down its order: to itself, to a later
// feature or to a folder that is no feature of it.
QStringList callsAgainstTheOrder(const QList<Feature> &order)
{
    QStringList wrong;
    QStringList before;
    for (const Feature &feature : order) {
        for (const QString &callee : feature.calls)
            if (!before.contains(callee))
                wrong << QStringLiteral("%1 calls %2, which does not come before it").arg(feature.folder, callee);
        if (before.contains(feature.folder))
            wrong << QStringLiteral("%1 is listed twice").arg(feature.folder);
        before << feature.folder;
    }
    return wrong;
}

struct Include {
    QString from; // path below the library folder, e.g. "core/network/custom_http_client.cpp"
    QString to;   // the same for the included file
    int line = 0;
};

QString topFolder(const QString &path)
{
    return path.section(QLatin1Char('/'), 0, 0);
}

QString unitOf(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.left(dot);
}

// Every quoted include of the sources below `library` that names a file of it
// (by its path below `library`, or beside the including file). Includes of
// other libraries are not ours to check.
QList<Include> readIncludes(const QString &library, const QString &sourcesBelow = QString(),
                            const QString &prefix = QString())
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    const QDir root(library);
    const QString scan = sourcesBelow.isEmpty() ? library : sourcesBelow;
    QList<Include> out;
    QDirIterator it(scan, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QString from = prefix.isEmpty() ? root.relativeFilePath(file) : prefix + QFileInfo(file).fileName();
        int number = 0;
        while (!f.atEnd()) {
            const QString text = QString::fromUtf8(f.readLine());
            ++number;
            const QRegularExpressionMatch m = include.match(text);
            if (!m.hasMatch())
                continue;
            const QString name = m.captured(1);
            QString target;
            if (QFileInfo::exists(root.filePath(name)))
                target = QDir::cleanPath(name);
            else if (const QString beside = QFileInfo(file).dir().filePath(name); QFileInfo::exists(beside)
                                                                                  && prefix.isEmpty())
                target = root.relativeFilePath(QDir::cleanPath(beside));
            if (!target.isEmpty())
                out.append({from, target, number});
        }
    }
    return out;
}

QString describe(const Include &inc)
{
    return QStringLiteral("%1:%2 includes %3").arg(inc.from).arg(inc.line).arg(inc.to);
}

// Includes that run against the direction of the layers.
QStringList upwardIncludes(const QList<Include> &includes, const QList<Feature> &order = kFeatureOrder)
{
    const QStringList features = featureNames(order);
    QStringList wrong;
    for (const Include &inc : includes) {
        const QString from = topFolder(inc.from);
        const QString to = topFolder(inc.to);
        if (from == QLatin1String("root") || from == to)
            continue;
        bool allowed = false;
        if (to == QLatin1String("root"))
            allowed = false;
        else if (from == QLatin1String("core"))
            allowed = false;
        else if (from == QLatin1String("widgets"))
            allowed = to == QLatin1String("core");
        else if (features.contains(from))
            allowed = to == QLatin1String("core") || to == QLatin1String("widgets")
                   || callsOf(order, from).contains(to);
        else
            allowed = to == QLatin1String("core"); // a loose file of the library folder
        if (!allowed)
            wrong << describe(inc);
    }
    wrong.sort();
    return wrong;
}

// The strongly connected parts of a graph with more than one node, each as its
// sorted nodes (Tarjan's algorithm), in the order of their first node.
QList<QStringList> stronglyConnected(const QHash<QString, QSet<QString>> &edges, const QSet<QString> &nodes)
{
    QHash<QString, int> index;
    QHash<QString, int> low;
    QStringList stack;
    QSet<QString> onStack;
    int counter = 0;
    QList<QStringList> parts;
    std::function<void(const QString &)> visit = [&](const QString &v) {
        index[v] = low[v] = counter++;
        stack << v;
        onStack << v;
        QStringList next(edges.value(v).begin(), edges.value(v).end());
        next.sort();
        for (const QString &w : next) {
            if (!index.contains(w)) {
                visit(w);
                low[v] = qMin(low[v], low[w]);
            } else if (onStack.contains(w)) {
                low[v] = qMin(low[v], index[w]);
            }
        }
        if (low[v] == index[v]) {
            QStringList component;
            QString w;
            do {
                w = stack.takeLast();
                onStack.remove(w);
                component << w;
            } while (w != v);
            if (component.size() > 1) {
                component.sort();
                parts << component;
            }
        }
    };
    QStringList sorted(nodes.begin(), nodes.end());
    sorted.sort();
    for (const QString &u : sorted)
        if (!index.contains(u))
            visit(u);
    std::sort(parts.begin(), parts.end(),
              [](const QStringList &a, const QStringList &b) { return a.first() < b.first(); });
    return parts;
}

// Circles of source units (x.h and x.cpp together), each as a readable list.
QStringList includeCircles(const QList<Include> &includes)
{
    QHash<QString, QSet<QString>> edges;
    QSet<QString> units;
    for (const Include &inc : includes) {
        const QString a = unitOf(inc.from);
        const QString b = unitOf(inc.to);
        units << a << b;
        if (a != b)
            edges[a].insert(b);
    }
    QStringList circles;
    for (const QStringList &part : stronglyConnected(edges, units))
        circles << part.join(QStringLiteral(" <-> "));
    return circles;
}

// Circles between top folders, whatever the allowed calls say: each as its
// folders, then the first include of every step inside the circle.
QStringList folderCircles(const QList<Include> &includes)
{
    QHash<QString, QSet<QString>> edges;
    QSet<QString> folders;
    QMap<std::pair<QString, QString>, QString> firstInclude;
    for (const Include &inc : includes) {
        const QString a = topFolder(inc.from);
        const QString b = topFolder(inc.to);
        folders << a << b;
        if (a == b)
            continue;
        edges[a].insert(b);
        const QString text = describe(inc);
        QString &first = firstInclude[{a, b}];
        if (first.isEmpty() || text < first)
            first = text;
    }
    QStringList circles;
    for (const QStringList &part : stronglyConnected(edges, folders)) {
        QStringList steps;
        for (auto it = firstInclude.cbegin(); it != firstInclude.cend(); ++it)
            if (part.contains(it.key().first) && part.contains(it.key().second))
                steps << it.value();
        circles << part.join(QStringLiteral(" <-> ")) + QStringLiteral(": ") + steps.join(QStringLiteral("; "));
    }
    return circles;
}

// The top folders of the library that the layer rules do not name.
QStringList foldersOutsideTheOrder(const QString &library, const QList<Feature> &order)
{
    const QStringList known = featureNames(order) + QStringList{QStringLiteral("core"), QStringLiteral("widgets"),
                                                                  QStringLiteral("root")};
    QStringList unknown;
    for (const QString &folder : QDir(library).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (!known.contains(folder))
            unknown << folder;
    return unknown;
}

// The feature folders of the README's Layout table, in its order, each with the
// features its "May include" column names.
QList<Feature> readmeFeatureOrder(const QString &readme)
{
    static const QRegularExpression row(QStringLiteral("^\\|\\s*`([a-z_]+)/`\\s*\\|([^|]*)\\|\\s*$"));
    static const QRegularExpression folder(QStringLiteral("`([a-z_]+)/`"));
    QFile f(readme);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QList<Feature> order;
    bool inLayout = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1String("## ")))
            inLayout = line == QLatin1String("## Layout");
        const QRegularExpressionMatch m = row.match(line);
        if (!inLayout || !m.hasMatch())
            continue;
        const QString name = m.captured(1);
        if (name == QLatin1String("core") || name == QLatin1String("widgets") || name == QLatin1String("root"))
            continue;
        Feature feature{name, {}};
        for (auto it = folder.globalMatch(m.captured(2)); it.hasNext();) {
            const QString callee = it.next().captured(1);
            if (callee != QLatin1String("core") && callee != QLatin1String("widgets") && callee != name)
                feature.calls << callee;
        }
        order << feature;
    }
    return order;
}

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The headers of the UI kit's widgets module, by the names code includes.
QSet<QString> widgetKitHeaders()
{
    const QDir dir(QLibraryInfo::path(QLibraryInfo::HeadersPath) + QStringLiteral("/QtWidgets"));
    const QStringList names = dir.entryList(QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

// Includes of the sources below `folder` (a path below `library`) that bring
// in a widget: a header of the library's widgets/ or of the UI kit's widgets
// module. The files in `exempt` (paths below `library`) are not looked at.
QStringList widgetIncludesBelow(const QString &library, const QString &folder, const QSet<QString> &kitHeaders,
                                const QStringList &exempt)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"));
    const QDir root(library);
    QStringList wrong;
    QDirIterator it(root.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString from = root.relativeFilePath(file);
        if (exempt.contains(from))
            continue;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        int number = 0;
        while (!f.atEnd()) {
            const QString text = QString::fromUtf8(f.readLine());
            ++number;
            const QRegularExpressionMatch m = include.match(text);
            if (!m.hasMatch())
                continue;
            const QString name = m.captured(2);
            bool widget = false;
            if (m.captured(1) == QLatin1String("<")) {
                widget = name == QLatin1String("QtWidgets") || name.startsWith(QLatin1String("QtWidgets/"))
                      || kitHeaders.contains(name);
            } else {
                QString target = name;
                if (!QFileInfo::exists(root.filePath(name)))
                    target = root.relativeFilePath(QDir::cleanPath(QFileInfo(file).dir().filePath(name)));
                widget = topFolder(target) == QLatin1String("widgets");
            }
            if (widget)
                wrong << QStringLiteral("%1:%2 includes %3").arg(from).arg(number).arg(name);
        }
    }
    wrong.sort();
    return wrong;
}

QString libraryFolder()
{
    return QDir::cleanPath(QStringLiteral(BRIVANA_TESTS_SOURCE_DIR "/../src/app"));
}

} // namespace

class TestLayers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The check itself, on a small tree that breaks every rule once.
    void checkFindsWhatIsWrong()
    {
        QTemporaryDir dir;
        const QString lib = dir.path();
        writeFile(lib + QStringLiteral("/core/a.h"), "#include \"sales/model/row.h\"\n");
        writeFile(lib + QStringLiteral("/core/b.h"), "#include \"core/a.h\"\n#include <QString>\n");
        writeFile(lib + QStringLiteral("/widgets/w.cpp"), "#include \"core/b.h\"\n#include \"sku/z.h\"\n");
        writeFile(lib + QStringLiteral("/sku/z.h"), "\n");
        writeFile(lib + QStringLiteral("/sales/model/row.h"), "#include \"widgets/v.h\"\n");
        writeFile(lib + QStringLiteral("/widgets/v.h"), "\n");
        writeFile(lib + QStringLiteral("/sku/x.h"), "#include \"root/r.h\"\n");
        writeFile(lib + QStringLiteral("/sku/y.cpp"), "#include \"sales/model/row.h\"\n#include \"sku/x.h\"\n");
        writeFile(lib + QStringLiteral("/root/r.h"), "#include \"sales/model/row.h\"\n");
        // A circle inside one layer: p.cpp -> q.h, q.cpp -> p.h.
        writeFile(lib + QStringLiteral("/core/p.h"), "\n");
        writeFile(lib + QStringLiteral("/core/p.cpp"), "#include \"core/p.h\"\n#include \"core/q.h\"\n");
        writeFile(lib + QStringLiteral("/core/q.h"), "\n");
        writeFile(lib + QStringLiteral("/core/q.cpp"), "#include \"core/q.h\"\n#include \"core/p.h\"\n");

        const QList<Include> includes = readIncludes(lib);
        const QStringList wrong = upwardIncludes(includes);
        QCOMPARE(wrong, (QStringList{QStringLiteral("core/a.h:1 includes sales/model/row.h"),
                                     QStringLiteral("sku/x.h:1 includes root/r.h"),
                                     QStringLiteral("sku/y.cpp:1 includes sales/model/row.h"),
                                     QStringLiteral("widgets/w.cpp:2 includes sku/z.h")}));
        QCOMPARE(includeCircles(includes), QStringList{QStringLiteral("core/p <-> core/q")});
    }

    // An allow-list that lets two folders call each other passes the include
    // check; the order of the table and the folders' own graph refuse it.
    void folderCircleIsRefused()
    {
        QTemporaryDir dir;
        const QString lib = dir.path();
        // printing and purchase include each other, each from a unit of its own.
        writeFile(lib + QStringLiteral("/printing/pdf/generator.cpp"), "#include \"purchase/invoice.h\"\n");
        writeFile(lib + QStringLiteral("/purchase/invoice.h"), "#include \"printing/bill.h\"\n");
        writeFile(lib + QStringLiteral("/printing/bill.h"), "\n");
        // And a longer way round: sales -> printing -> customer -> sales.
        writeFile(lib + QStringLiteral("/sales/tab.h"), "#include \"printing/bill.h\"\n");
        writeFile(lib + QStringLiteral("/printing/party.cpp"), "#include \"customer/record.h\"\n");
        writeFile(lib + QStringLiteral("/customer/record.h"), "#include \"core/c.h\"\n");
        writeFile(lib + QStringLiteral("/customer/record.cpp"), "#include \"sales/tab.h\"\n");
        writeFile(lib + QStringLiteral("/core/c.h"), "\n");
        const QList<Feature> bothWays{{QStringLiteral("printing"), {QStringLiteral("purchase"), QStringLiteral("customer")}},
                                      {QStringLiteral("purchase"), {QStringLiteral("printing")}},
                                      {QStringLiteral("sales"), {QStringLiteral("printing")}},
                                      {QStringLiteral("customer"), {QStringLiteral("sales")}}};

        const QList<Include> includes = readIncludes(lib);
        QCOMPARE(upwardIncludes(includes, bothWays), QStringList());
        QCOMPARE(includeCircles(includes), QStringList());
        QCOMPARE(callsAgainstTheOrder(bothWays),
                 (QStringList{QStringLiteral("printing calls purchase, which does not come before it"),
                              QStringLiteral("printing calls customer, which does not come before it")}));
        QCOMPARE(folderCircles(includes),
                 QStringList{QStringLiteral("customer <-> printing <-> purchase <-> sales: "
                                            "customer/record.cpp:1 includes sales/tab.h; "
                                            "printing/party.cpp:1 includes customer/record.h; "
                                            "printing/pdf/generator.cpp:1 includes purchase/invoice.h; "
                                            "purchase/invoice.h:1 includes printing/bill.h; "
                                            "sales/tab.h:1 includes printing/bill.h")});

        // One way only, the same folders have no circle.
        QVERIFY(QFile::remove(lib + QStringLiteral("/customer/record.cpp")));
        writeFile(lib + QStringLiteral("/printing/pdf/generator.cpp"), "#include \"printing/bill.h\"\n");
        QCOMPARE(folderCircles(readIncludes(lib)), QStringList());
        const QList<Feature> oneWay{{QStringLiteral("customer"), {}},
                                    {QStringLiteral("printing"), {QStringLiteral("customer")}},
                                    {QStringLiteral("purchase"), {QStringLiteral("printing")}},
                                    {QStringLiteral("sales"), {QStringLiteral("printing"), QStringLiteral("sales")}},
                                    {QStringLiteral("purchase"), {}}};
        QCOMPARE(callsAgainstTheOrder(oneWay),
                 (QStringList{QStringLiteral("sales calls sales, which does not come before it"),
                              QStringLiteral("purchase is listed twice")}));
    }

    // The allowed calls point down the order of the features.
    void featureOrderPointsDown()
    {
        const QStringList wrong = callsAgainstTheOrder(kFeatureOrder);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(QLatin1Char('\n'))));
    }

    // A new folder takes its place in the order before it can include anything.
    void everyFolderHasItsPlace()
    {
        QCOMPARE(foldersOutsideTheOrder(libraryFolder(), kFeatureOrder), QStringList());
    }

    // The README's Layout table names the same order and the same calls.
    void readmeGivesTheOrder()
    {
        const auto lines = [](const QList<Feature> &order) {
            QStringList out;
            for (Feature feature : order) {
                feature.calls.sort();
                out << feature.folder + QStringLiteral(": ") + feature.calls.join(QStringLiteral(", "));
            }
            return out;
        };
        const QString readme = QDir::cleanPath(QStringLiteral(BRIVANA_TESTS_SOURCE_DIR "/../README.md"));
        QCOMPARE(lines(readmeFeatureOrder(readme)), lines(kFeatureOrder));
    }

    void libraryFoldersHaveNoCircle()
    {
        const QStringList circles = folderCircles(readIncludes(libraryFolder()));
        QVERIFY2(circles.isEmpty(), qPrintable(QStringLiteral("\n") + circles.join(QLatin1Char('\n'))));
    }

    void libraryIncludesPointOneWay()
    {
        const QList<Include> includes = readIncludes(libraryFolder());
        QVERIFY2(includes.size() > 100, "the library's sources were not found");
        const QStringList wrong = upwardIncludes(includes);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(QLatin1Char('\n'))));
    }

    void libraryHasNoIncludeCircle()
    {
        const QStringList circles = includeCircles(readIncludes(libraryFolder()));
        QVERIFY2(circles.isEmpty(), qPrintable(QStringLiteral("\n") + circles.join(QLatin1Char('\n'))));
    }

    // The check that the sales models hold no widget, on a small tree.
    void widgetCheckFindsWhatIsWrong()
    {
        QTemporaryDir dir;
        const QString lib = dir.path();
        writeFile(lib + QStringLiteral("/widgets/v.h"), "\n");
        writeFile(lib + QStringLiteral("/core/c.h"), "\n");
        writeFile(lib + QStringLiteral("/sales/model/a.h"), "#include <QString>\n#include \"widgets/v.h\"\n");
        writeFile(lib + QStringLiteral("/sales/model/b.cpp"), "#include \"core/c.h\"\n#include <QWidget>\n");
        writeFile(lib + QStringLiteral("/sales/model/deep/c.h"), "  #  include <QtWidgets/QLineEdit>\n");
        writeFile(lib + QStringLiteral("/sales/model/d.h"), "#include \"../../widgets/v.h\"\n");
        writeFile(lib + QStringLiteral("/sales/model/e.h"), "#include <QtWidgets>\n#include <QPointer>\n");
        writeFile(lib + QStringLiteral("/sales/model/kept.h"), "#include \"widgets/v.h\"\n");
        writeFile(lib + QStringLiteral("/sales/view/w.cpp"), "#include <QWidget>\n#include \"widgets/v.h\"\n");

        const QSet<QString> kit = widgetKitHeaders();
        QVERIFY2(kit.contains(QStringLiteral("QWidget")) && !kit.contains(QStringLiteral("QString")),
                 "the UI kit's widget headers were not found");
        QCOMPARE(widgetIncludesBelow(lib, QStringLiteral("sales/model"), kit, {QStringLiteral("sales/model/kept.h")}),
                 (QStringList{QStringLiteral("sales/model/a.h:2 includes widgets/v.h"),
                              QStringLiteral("sales/model/b.cpp:2 includes QWidget"),
                              QStringLiteral("sales/model/d.h:1 includes ../../widgets/v.h"),
                              QStringLiteral("sales/model/deep/c.h:1 includes QtWidgets/QLineEdit"),
                              QStringLiteral("sales/model/e.h:1 includes QtWidgets")}));
    }

    // The sales models are plain data and rules: no widget types, so they are
    // made and tested without a screen, and focus stays with the views.
    void salesModelsIncludeNoWidgets()
    {
        // The grid rows still carry their cells' focus handles.
        const QStringList rowModels{QStringLiteral("sales/model/sales_grid_data.h"),
                                    QStringLiteral("sales/model/sales_multiple_batch_grid_data.h")};
        const QStringList wrong =
            widgetIncludesBelow(libraryFolder(), QStringLiteral("sales/model"), widgetKitHeaders(), rowModels);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(QLatin1Char('\n'))));
    }

    // The add-inventory records and REST functions hold no widget either: the grid's
    // editors and focus are the views' own.
    void addInventoryRecordsIncludeNoWidgets()
    {
        QStringList wrong;
        for (const QString &folder : {QStringLiteral("inventory/add/models"), QStringLiteral("inventory/add/services")}) {
            QVERIFY2(QDir(libraryFolder() + QLatin1Char('/') + folder).exists(), qPrintable(folder));
            wrong += widgetIncludesBelow(libraryFolder(), folder, widgetKitHeaders(), {});
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(QLatin1Char('\n'))));
    }

    void hostReachesOnlyTheEntryAndThePlatformServices()
    {
        const QString host = QDir::cleanPath(libraryFolder() + QStringLiteral("/../host"));
        const QList<Include> includes = readIncludes(libraryFolder(), host, QStringLiteral("host/"));
        QVERIFY2(!includes.isEmpty(), "the host's sources were not found");
        QStringList wrong;
        for (const Include &inc : includes) {
            const QString to = topFolder(inc.to);
            if (to != QLatin1String("root") && to != QLatin1String("core"))
                wrong << describe(inc);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestLayers)
#include "test_layers.moc"
