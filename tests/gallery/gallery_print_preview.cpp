// The print preview of a fixture bill of each printed kind, for a demo store.
#include "core/session/session_context.h"
#include "core/session/store_details.h"
#include "core/session/store_settings.h"
#include "gallery/gallery_registry.h"
#include "printing/views/common_structure_print.h"
#include "support/print_model_fixtures.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace {

// A green cross on white, as a store's PNG bill logo.
QString demoLogo()
{
    // Two bars of 24 by 72 pixels cross at the centre: the upright one covers x 36 to 60 and y 12
    // to 84, the level one the same ranges with x and y swapped.
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(36, 12, 24, 72, QColor(0x2E7D32));
    painter.fillRect(12, 36, 72, 24, QColor(0x2E7D32));
    // Painting has to be finished before the image is read for saving.
    painter.end();
    QByteArray bytes;
    // The buffer writes straight into bytes, which is declared first so that it outlives the
    // buffer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Base64 text is plain ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(bytes.toBase64());
}

// Sets a signed-in demo store while the page is built, then puts the session back.
class DemoStore {
public:
    // The initialiser list copies the current values before the body overwrites them. A setting
    // added to the body also needs a member, a copy here and a line in the destructor, or the demo
    // value stays in the session.
    DemoStore()
        : m_name(StoreSettings::storeName), m_address(StoreSettings::address), m_gst(StoreSettings::GST),
          m_fssai(StoreSettings::FSSAI), m_dl(StoreSettings::DL), m_contact(StoreSettings::storeContact),
          m_email(StoreSettings::storeEmail), m_cin(SessionContext::entityCIN),
          m_logo(SessionContext::storeLogoImage), m_terms(StoreDetails::termsAndCondtion)
    {
        StoreSettings::storeName = QStringLiteral("Brivana Demo Pharmacy");
        StoreSettings::address = QStringLiteral("  Shop 4, Lake View Plaza, Baner Road, Pune 411045");
        StoreSettings::GST = QStringLiteral("27ABCDE1234F1Z5");
        StoreSettings::FSSAI = QStringLiteral("11521999000123");
        StoreSettings::DL = QStringLiteral("MH-PZ3-123456, MH-PZ3-123457");
        StoreSettings::storeContact = QStringLiteral("+919876543210");
        StoreSettings::storeEmail = QStringLiteral("care@demopharmacy.in");
        SessionContext::entityCIN = QStringLiteral("U24230MH2020PTC123456");
        SessionContext::storeLogoImage = demoLogo();
        StoreDetails::termsAndCondtion = {QStringLiteral("Goods once sold cannot be taken back or exchanged."),
                                          QStringLiteral("Insulins & Vaccines will not be taken back."),
                                          QStringLiteral("Subject to Pune jurisdiction.")};
    }
    // Runs on every way out of the scope that holds the object, so an early return or an exception
    // also puts the values back.
    ~DemoStore()
    {
        StoreSettings::storeName = m_name;
        StoreSettings::address = m_address;
        StoreSettings::GST = m_gst;
        StoreSettings::FSSAI = m_fssai;
        StoreSettings::DL = m_dl;
        StoreSettings::storeContact = m_contact;
        StoreSettings::storeEmail = m_email;
        SessionContext::entityCIN = m_cin;
        SessionContext::storeLogoImage = m_logo;
        StoreDetails::termsAndCondtion = m_terms;
    }

private:
    QString m_name, m_address, m_gst, m_fssai, m_dl, m_contact, m_email, m_cin, m_logo;
    QStringList m_terms;
};

// Returns a page with no parent, which the caller takes over.
QWidget *preview(print_fixtures::Kind kind)
{
    // Has to be declared before the page is made and to live past buildView(), since the static
    // store values are swapped just for that time. What is read after the return sees the earlier
    // session again.
    DemoStore store;
    auto *page = new CommonStructurePrint(print_fixtures::billTypeOf(kind), print_fixtures::model(kind, 6));
    // Laid out for a 1600 × 900 window (a common counter screen) while the
    // demo store is signed in.
    page->setFixedSize(1600, 900);
    // Called after the size is fixed, so that the layout works with 1600 × 900.
    page->buildView();
    return page;
}

using print_fixtures::Kind;
// The lambda is called on the spot and adds one section for each of the five kinds. Each builder
// captures its kind by value, because the loop variable is long gone when the gallery calls it.
const bool registered = [] {
    for (Kind kind : {Kind::Sale, Kind::AuxSale, Kind::SaleReturn, Kind::AuxReturn, Kind::PurchaseReturn})
        GalleryRegistry::add(QStringLiteral("Print preview: ") + print_fixtures::kindName(kind),
                             [kind] { return preview(kind); });
    return true;
}();

} // namespace
