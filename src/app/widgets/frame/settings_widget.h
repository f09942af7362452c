#pragma once

#include <QCoroTask>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

// The floating settings panel over the current screen, shown while
// SettingProvider::showSettingsPage is on; it never takes keyboard focus.
class SettingsWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWidget(QWidget *parent = nullptr);
    ~SettingsWidget() override;

    // Where the panel lies in a window of this size (the host places it).
    static QRect panelGeometry(const QSizeF &window);

    // Brings the children up to date from the page state and the shared values.
    void buildView();

    // The actions of the Help and Refresh Settings sections.
    QCoro::Task<void> sendLogsToEmail();
    // Completes when the server accepted the message; throws otherwise.
    static QCoro::Task<void> sendEmailWithMultipleAttachments(QString recipient, QString body, QStringList files);
    QCoro::Task<void> downloadAndUpdate(QString url);
    QCoro::Task<void> refreshSettings();

    bool isRefreshing = false;
    QString refreshStatus;
    bool isDownloading = false;

    // Actions
private:
    // A redraw while installer bytes arrive, at most one per interval.
    void redrawDownloadProgress();
    qint64 m_lastDownloadRedrawMs = 0;
};
