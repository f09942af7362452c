#pragma once

#include "core/session/signed_in_user_state.h"
#include "startup/models/splash_screen_model.h"
#include "startup/models/user_store_session_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

// Start-up state shared by every splash screen: the remembered user and the
// status lines of the running sequence.
class SplashScreenController : public SignedInUserState {
    Q_OBJECT
public:
    SplashScreenController();

    UserStoreSessionModel userStoreSession;
    SplashScreenModel model;
    // Each configuration fetch of the sequence ends after this long, then counts as failed.
    std::chrono::milliseconds fetchTimeout{15000};

    void init(QWidget *context, const QString &storeID, bool showMessage, const QString &message);
    QCoro::Task<void> performStartupOperationsAndLoadData(QWidget *context);
    void appendMessage(const QString &text);
    void redirectTo(QWidget *context);

    // The machine's identity, "UUIDUNKNOWN" when none can be read; never fails.
    static QCoro::Task<QString> getUUID();

    // The ordering platform's extra online discount belongs to sales, which
    // registers how it is fetched (the configuration's "result", nothing on
    // failure) and where it is kept; the sequence checks what came. Without
    // a step the sequence skips it.
    struct ExtraDiscountStep {
        std::function<QCoro::Task<std::optional<QJsonObject>>(QWidget *context, std::chrono::milliseconds timeout)> fetch;
        std::function<void(double value, QJsonObject valueMap)> keep;
    };
    static void setExtraDiscountStep(ExtraDiscountStep step);

Q_SIGNALS:
    // The sequence has ended and handed over to the sign-in screen.
    void startupFinished();

private:
    QCoro::Task<void> _performWebStartup(QWidget *context);
    void _createSharedPreference();
    QCoro::Task<void> _fetchUUIDAsync();
    QCoro::Task<void> _getDropDownValue(QWidget *context);
    QCoro::Task<void> _getOnlineOnlyEndpoints(QWidget *context);
    QCoro::Task<void> _getOnlineExtraDiscount(QWidget *context);
};
