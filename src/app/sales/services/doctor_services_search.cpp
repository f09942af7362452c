// The doctor search of a bill.
#include "sales/services/doctor_services.h"

#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"

#include <QUrl>
#include <QUrlQuery>

QCoro::Task<std::optional<HttpResponse>> DoctorServices::searchDoctorByNameRegNoService(QString text, QWidget *context)
{
    QUrlQuery query;
    // Encoded before it enters the query, so that characters with a meaning of their own stay part
    // of the value: "A&B" goes in as A%26B and cannot start a second parameter.
    query.addQueryItem(QStringLiteral("searchText"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
    co_return co_await CustomHttpClient::get(ApiConstants::URL() + QStringLiteral("searchDoctorByNameRegNo/?")
                                                 + query.toString(QUrl::FullyEncoded),
                                             context);
}
