#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <optional>

// REST calls about users, sessions and stores.
class LoginServices {
public:
    // How long sign-in waits for the server before it gives up.
    static constexpr std::chrono::milliseconds kSignInTimeout{30000};
    static void setSignInTimeoutForTesting(std::chrono::milliseconds timeout);
    static const QString &noAnswerMessage();

    // The decoded reply whatever its status; {"error": "Error Occured"} on failure,
    // {"error": noAnswerMessage()} when the server did not answer in time.
    static QCoro::Task<QJsonObject> loginUserBrivanaWebVersion(QString phone, QString password, QWidget *context);
    // Decoded reply of a 200, else nothing; a time-out of 0 waits as long as the server takes.
    static QCoro::Task<std::optional<QJsonObject>> logoutService(QWidget *context,
                                                                 std::chrono::milliseconds timeout = {});
    // Store records; nothing without a request when the list or its first ID is empty.
    static QCoro::Task<std::optional<QJsonArray>> getStoreDetailsService(QStringList storeIDs, QWidget *context);
    static QCoro::Task<std::optional<QJsonArray>> getEntityDetailsService(QStringList entityIDs, QWidget *context,
                                                                          bool cloud = false);
    // Asks the server to mail a one-time code; the decoded reply of a 200 ("message"), else nothing.
    static QCoro::Task<std::optional<QJsonValue>> verifyEmailAndSendOtp(QString email, QWidget *context);
    // The decoded reply of a 200 (a JSON text on success), else nothing. Body and reply stay out of the log.
    static QCoro::Task<std::optional<QJsonValue>> changePasswordService(QString email, QString password, QString otp,
                                                                        QWidget *context);
    // The merged entity and store record (a map, or a list holding it); nothing without a
    // request when either ID is empty.
    static QCoro::Task<std::optional<QJsonValue>> getRetailEntityStoreDataService(QString entityID, QString storeID,
                                                                                  QWidget *context);
    // The signed-in store's record whatever the status; nothing, with a warning of its own,
    // when the server has none.
    static QCoro::Task<std::optional<QJsonObject>> getStoreDetails(QWidget *context);
    // Fills the role control map; throws std::runtime_error("Failed to load data") on a failed reply.
    static QCoro::Task<void> fetchUIControlData(QWidget *context);
};
