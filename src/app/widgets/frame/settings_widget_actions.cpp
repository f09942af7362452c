#include "widgets/frame/settings_widget.h"

#include "core/controllers/settings_actions.h"
#include "core/controllers/top_bar_controller.h"
#include "core/logging/logger.h"
#include "core/network/smtp_mailer.h"
#include "core/platform/process_control.h"
#include "core/session/log_mail_settings.h"
#include "core/session/session_context.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"
#include "core/utils/data_sync_utils.h"
#include "core/views/flash_bar.h"
#include "widgets/buttons/raised_button.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

const QStringList kLogFolders{QStringLiteral("logs")};

// One report at a time: a second one within the same second would replace
// the archive the first is still reading.
bool reportInFlight = false;

struct ReportInFlight {
    ReportInFlight() { reportInFlight = true; }
    ~ReportInFlight() { reportInFlight = false; }
    ReportInFlight(const ReportInFlight &) = delete;
    ReportInFlight &operator=(const ReportInFlight &) = delete;
};

// The button shows its spinner while it lives.
struct BusyButton {
    explicit BusyButton(RaisedButton *shown) : button(shown)
    {
        if (button)
            button->setLoading(true);
    }
    ~BusyButton()
    {
        if (button)
            button->setLoading(false);
    }
    BusyButton(const BusyButton &) = delete;
    BusyButton &operator=(const BusyButton &) = delete;
    QPointer<RaisedButton> button;
};

QString textOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

QCoro::Task<void> SettingsWidget::sendLogsToEmail()
{
    if (reportInFlight) {
        Logger::writeLog(QStringLiteral("An error report is already being sent"));
        co_return;
    }
    const ReportInFlight guard;
    QPointer<SettingsWidget> self(this);
    std::optional<BusyButton> busy;
    try {
        const std::optional<QString> archive = Logger::getCombinedLogs(kLogFolders);
        if (!archive || !QFileInfo::exists(*archive)) {
            showWarningFlashBar(this, QStringLiteral("Cannot find any log files."));
            co_return;
        }
        // The mail may take its time: the button is busy and the page says so until it is over.
        busy.emplace(m_reportButton);
        showPlainFlashBar(this, QStringLiteral("Sending error report..."));
        const QString userID = SharedStates::get<SignedInUserState>()->userData.userID;
        const QString body =
            errorReportBody(userID, SessionContext::currentPosID, SessionContext::currentStoreID, kLogFolders);
        QStringList files;
        files << *archive;
        // Built apart from the co_await: GCC 12 destroys the temporaries of a
        // co_await expression twice when the awaited task throws.
        QCoro::Task<void> sending = sendEmailWithMultipleAttachments(LogMailSettings::recieverMailID, body, files);
        co_await std::move(sending);
        // The bar is the application's: it is shown even when this page has gone meanwhile.
        showSuccessFlashBar(self.data(), QStringLiteral("Error report sent successfully."));
        if (QFile::exists(*archive))
            QFile::remove(*archive);
    } catch (const std::exception &error) {
        // The archive stays in the documents folder for another try.
        Logger::writeLog(QStringLiteral("Error in sendLogsToEmail: ") + textOf(error));
        showWarningFlashBar(self.data(), QStringLiteral("Failed to send error report."));
    }
}

QCoro::Task<void> SettingsWidget::sendEmailWithMultipleAttachments(QString recipient, QString body, QStringList files)
{
    // Copies: the account may be reloaded while the message travels.
    const QString sender = LogMailSettings::mailID;
    const QString password = LogMailSettings::appPassKey;
    if (sender.isEmpty() || password.isEmpty() || recipient.isEmpty())
        throw std::runtime_error("The mail settings are not loaded");
    MailMessage message;
    message.fromName = QStringLiteral("Brivana");
    message.fromAddress = sender;
    message.to = recipient;
    message.subject = QStringLiteral("UI Error logs reported");
    message.body = body;
    message.attachments = files;
    const SmtpServerSettings server = SmtpServerSettings::fromEnvironment();
    QCoro::Task<QString> sending = SmtpMailer::send(server, sender, password, std::move(message));
    co_await std::move(sending);
}

QCoro::Task<void> SettingsWidget::refreshSettings()
{
    if (isRefreshing)
        co_return;
    isRefreshing = true;
    refreshStatus = QStringLiteral("Refreshing settings...");
    buildView();
    QPointer<SettingsWidget> self(this);
    bool refreshed = false;
    try {
        const std::chrono::milliseconds timeout = SettingsActionTimings::current().refreshTimeout;
        QCoro::Task<HttpResponse> syncing = DataSyncUtils::syncIncrementReferenceData(this, false, timeout);
        const HttpResponse response = co_await std::move(syncing);
        refreshed = response.statusCode == 200;
    } catch (const std::exception &error) {
        // No reply at all, or none in time.
        Logger::writeLog(QStringLiteral("Settings refresh failed: ") + textOf(error));
    }
    if (refreshed)
        Logger::writeLog(QStringLiteral("Refrential data loaded"), true);
    if (!self)
        co_return;
    self->isRefreshing = false;
    self->refreshStatus = refreshed ? QStringLiteral("Settings Refreshed") : QStringLiteral("Settings Refresh Failed");
    self->buildView();
}

void SettingsWidget::redrawDownloadProgress()
{
    const qint64 now = QDeadlineTimer::current().deadline();
    if (m_lastDownloadRedrawMs != 0 && now - m_lastDownloadRedrawMs < SettingsActionTimings::current().downloadRedrawInterval.count())
        return;
    m_lastDownloadRedrawMs = now;
    buildView();
}

QCoro::Task<void> SettingsWidget::downloadAndUpdate(QString url)
{
    // One download at a time: a second press while one runs does nothing.
    if (isDownloading)
        co_return;
    isDownloading = true;
    m_lastDownloadRedrawMs = 0;
    buildView();
    QPointer<SettingsWidget> self(this);
    const QString target = InstallerDownload::installerPath();
    // The digest published beside the address, when the document had one.
    const QString digest = TopBarValues::updateSha256;
    QString failure;
    try {
        std::function<void()> onChunk = [self] {
            if (self)
                self->redrawDownloadProgress();
        };
        QCoro::Task<qint64> fetching = InstallerDownload::fetch(url, digest, target, std::move(onChunk));
        const qint64 bytes = co_await std::move(fetching);
        Logger::writeLog(QStringLiteral("Installer downloaded: ") + QString::number(bytes) + QStringLiteral(" bytes"));
    } catch (const std::exception &error) {
        failure = textOf(error);
    }
    if (self) {
        self->isDownloading = false;
        self->buildView();
    }
    if (failure.isEmpty()) {
        const StartResult started =
            ProcessControl::instance()->startDetached(target, QStringList(), QFileInfo(target).absolutePath());
        if (started.ok())
            Logger::writeLog(QStringLiteral("Installer started: ") + target);
        else
            failure = QStringLiteral("Cannot start the installer: ") + started.error;
    }
    if (failure.isEmpty())
        co_return;
    Logger::writeLog(QStringLiteral("Update failed: ") + failure);
    showPlainFlashBar(self.data(), QStringLiteral("Update failed: ") + failure);
}
