// The supplier field of the purchase invoice over 10,000 suppliers, as a clerk
// feels it: the filter alone for a few kinds of query (a one-letter start that
// matches nearly all, a common start that matches thousands, a rare name, a
// GSTIN fragment, a supplier ID, a name in Devanagari) and the first search
// after loading, which lowers the suppliers' texts; then the whole road from
// the query typed into the field, the debounce fired at once, to the
// suggestion list filled and painted; and a move of the highlight in a list
// of thousands. The longest single event of the UI thread goes with the
// typed cases.
#include "offscreen_bench_main.h"

#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/models/supplier_search_index.h"
#include "purchase/models/supplier_search_model.h"
#include "purchase/views/purchase_invoice_supplier_section.h"
#include "purchase/views/supplier_suggestions_view.h"
#include "root/app_states.h"
#include "widgets/search/common_search.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <memory>

namespace {

constexpr int kSuppliers = 10000;
constexpr int kRareAt = 7777;
constexpr int kGstinAt = 4321;

// A small fixed generator, so every run filters the same list.
struct Lcg {
    quint32 state = 20250601u;
    quint32 next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int below(int n) { return static_cast<int>(next() % quint32(n)); }
};

QString gstinFor(Lcg &random)
{
    static const std::array<const char *, 8> states{"27", "29", "24", "33", "07", "09", "19", "36"};
    QString gstin = QLatin1String(states[size_t(random.below(int(states.size())))]);
    for (int i = 0; i < 5; ++i)
        gstin += QChar(u'A' + random.below(26));
    for (int i = 0; i < 4; ++i)
        gstin += QChar(u'0' + random.below(10));
    gstin += QChar(u'A' + random.below(26));
    gstin += QChar(u'1' + random.below(9));
    gstin += QLatin1Char('Z');
    gstin += QChar(u'A' + random.below(26));
    return gstin;
}

QList<SupplierSearchModel> suppliers()
{
    static const QStringList starts{"Shri", "Shree", "Sri", "New", "Om", "Jai", "Maa", "Sai", "Royal", "City"};
    static const QStringList middles{"Balaji", "Ganesh", "Krishna", "Lakshmi", "Mahavir", "Ambika", "Sagar",
                                     "Ravi", "Apollo", "Kaveri", "Ganga", "Nilgiri", "Vinayak", "Tirupati",
                                     "Gayatri", "Sunrise", "Pragati", "Navjeevan", "Kalyan", "Arogya"};
    static const QStringList ends{"Medical Agencies", "Pharma Distributors", "Drug House", "Medicals",
                                  "Healthcare", "Enterprises", "Pharmaceuticals", "Traders"};
    static const QStringList towns{"Pune", "Nashik", "Nagpur", "Mysuru", "Hubballi", "Surat", "Madurai",
                                   "Lucknow", "Kolkata", "Hyderabad", "Indore", "Bhopal"};
    Lcg random;
    QList<SupplierSearchModel> list;
    list.reserve(kSuppliers);
    for (int i = 0; i < kSuppliers; ++i) {
        SupplierSearchModel s;
        s.supplierID = QStringLiteral("SUP-%1").arg(i, 5, 10, QLatin1Char('0'));
        if (i == kRareAt)
            s.entityName = QStringLiteral("Zydex Lifecare");
        else if (i % 97 == 0)
            s.entityName = QStringLiteral("श्री गणेश मेडिकल एजेंसी ") + QString::number(i / 97);
        else if (i % 89 == 0)
            s.entityName = QStringLiteral("Pharmacie Élan Distribución");
        else
            s.entityName = starts.at(random.below(int(starts.size()))) + QLatin1Char(' ')
                + middles.at(random.below(int(middles.size()))) + QLatin1Char(' ')
                + ends.at(random.below(int(ends.size())));
        // One in ten is unregistered and has no GSTIN.
        if (random.below(10) != 0)
            s.gstin = gstinFor(random);
        s.unitNo = QStringLiteral("Shop %1").arg(1 + random.below(200));
        s.street = QStringLiteral("Station Road");
        s.city = towns.at(random.below(int(towns.size())));
        s.state = QStringLiteral("Maharashtra");
        s.pin = QString::number(400000 + random.below(99999));
        list.append(s);
    }
    list[kGstinAt].gstin = QStringLiteral("27AAPFU0939F1ZV");
    return list;
}

struct Query {
    const char *what;
    QString text;
};

const QList<Query> &queries()
{
    static const QList<Query> list{
        {"one_letter", QStringLiteral("a")},
        {"common_start", QStringLiteral("shr")},
        {"rare_name", QStringLiteral("zydex")},
        {"gstin_fragment", QStringLiteral("apfu0939")},
        {"supplier_id", QStringLiteral("sup-0432")},
        {"devanagari", QStringLiteral("गणेश")},
    };
    return list;
}

struct Screen {
    AppStates states;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    PurchaseInvoiceMultiProvider *bundle = nullptr;
    PurchaseInvoiceSupplierSection *section = nullptr;

    Screen()
    {
        bundle = new PurchaseInvoiceMultiProvider(window.get());
        bundle->wire();
        bundle->invoice()->availableSuppliersList() = suppliers();
        auto *layout = new QVBoxLayout(window.get());
        section = new PurchaseInvoiceSupplierSection(bundle, 768, 1350, window.get());
        layout->addWidget(section);
        layout->addStretch(1);
        // The grid's place: leaving the section goes nowhere here.
        section->setFocusGrid([] {});
        window->resize(1366, 768);
        window->show();
        window->activateWindow();
        QCoreApplication::processEvents();
        section->supplierField()->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }

    QLineEdit *field() const { return section->supplierField(); }

    void key(int code, const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(field(), &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(field(), &release);
    }

    // Emptied as by the clerk (select all, Backspace): the supplier and suggestions go.
    void emptyField()
    {
        field()->selectAll();
        key(Qt::Key_Backspace, QString());
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Each character a key press, with the event loop's turn after it as between keystrokes.
    void type(const QString &text)
    {
        for (const QChar c : text) {
            const int code = c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
            key(code, QString(c));
            QCoreApplication::processEvents();
        }
    }

    SupplierSuggestionsView *list() const
    {
        return qobject_cast<SupplierSuggestionsView *>(section->supplierSearch()->optionsList());
    }
};

std::unique_ptr<Screen> g_screen;

Screen &screen()
{
    if (!g_screen)
        g_screen = std::make_unique<Screen>();
    return *g_screen;
}

const QList<SupplierSearchModel> &loadedSuppliers()
{
    static const QList<SupplierSearchModel> all = suppliers();
    return all;
}

// The filter alone over the loaded suppliers, as the section runs it: the
// suppliers' search texts kept from the search before.
void BM_FilterSuppliers(benchmark::State &state)
{
    const Query &query = queries().at(int(state.range(0)));
    state.SetLabel(query.what);
    const QList<SupplierSearchModel> &all = loadedSuppliers();
    SupplierSearchIndex index;
    PurchaseInvoiceSupplierSection::searchSuppliers(index, all, QStringLiteral("x"));
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<SupplierSearchModel> result = PurchaseInvoiceSupplierSection::searchSuppliers(index, all, query.text);
        found = result.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["suggestions"] = double(found);
}
BENCHMARK(BM_FilterSuppliers)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// The first search after the suppliers were loaded, which lowers their texts too.
void BM_FirstFilterAfterLoading(benchmark::State &state)
{
    const QList<SupplierSearchModel> &all = loadedSuppliers();
    for (auto _ : state) {
        SupplierSearchIndex index;
        benchmark::DoNotOptimize(PurchaseInvoiceSupplierSection::searchSuppliers(index, all, QStringLiteral("shr")));
    }
}
BENCHMARK(BM_FirstFilterAfterLoading)->Unit(benchmark::kMicrosecond);

// From an empty field: the query typed key by key, the 500 ms pause collapsed
// (the debounce fired at once), the search, the suggestion list built over its
// results and painted.
void BM_TypedQueryToPaintedList(benchmark::State &state)
{
    const Query &query = queries().at(int(state.range(0)));
    state.SetLabel(query.what);
    Screen &s = screen();
    if (!s.field()->hasFocus()) {
        state.SkipWithError("the supplier field has no focus");
        return;
    }
    QTimer *debounce = s.section->supplierSearchTimer();
    // The section's own pause, whatever an earlier run of this left set.
    const int pause = PurchaseInvoiceSupplierSection::kSupplierSearchMs;
    int shown = 0;
    OffscreenBench::timedApp()->resetLongestEvent();
    for (auto _ : state) {
        state.PauseTiming();
        s.emptyField();
        debounce->setInterval(pause);
        state.ResumeTiming();
        s.type(query.text);
        debounce->start(0);
        QCoreApplication::processEvents();
        SupplierSuggestionsView *list = s.list();
        if (!list) {
            state.SkipWithError("no suggestion list shown");
            break;
        }
        list->repaint();
        QCoreApplication::processEvents();
        shown = list->suggestions()->rowCount();
    }
    debounce->setInterval(pause);
    state.counters["suggestions"] = shown;
    state.counters["longest_event_ms"] = OffscreenBench::timedApp()->longestEventMs();
}
BENCHMARK(BM_TypedQueryToPaintedList)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// Down in the field over the list of the one-letter query (thousands of
// rows): the highlight moved, the list shown again and painted.
void BM_HighlightDownInLongList(benchmark::State &state)
{
    Screen &s = screen();
    s.emptyField();
    s.type(queries().at(0).text);
    s.section->supplierSearchTimer()->start(0);
    QCoreApplication::processEvents();
    if (!s.list()) {
        state.SkipWithError("no suggestion list shown");
        return;
    }
    OffscreenBench::timedApp()->resetLongestEvent();
    int n = 0;
    for (auto _ : state) {
        // Down nine times, then Up nine times, so the highlight stays near the top.
        const bool down = (n++ / 9) % 2 == 0;
        s.key(down ? Qt::Key_Down : Qt::Key_Up, QString());
        if (SupplierSuggestionsView *list = s.list())
            list->repaint();
        QCoreApplication::processEvents();
    }
    state.counters["suggestions"] = s.section->supplierSearch()->optionCount();
    state.counters["longest_event_ms"] = OffscreenBench::timedApp()->longestEventMs();
    s.section->supplierSearchTimer()->setInterval(PurchaseInvoiceSupplierSection::kSupplierSearchMs);
}
BENCHMARK(BM_HighlightDownInLongList)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return OffscreenBench::run(argc, argv, [] { g_screen.reset(); });
}
