#include "core/utils/dialog_await.h"

#include <QCoroSignal>
#include <QPointer>

namespace {

// Outlives the dialog, so the await resumes even when the dialog is destroyed.
class DialogWatcher : public QObject {
    Q_OBJECT
public:
    explicit DialogWatcher(QDialog *dialog)
    {
        connect(dialog, &QDialog::finished, this, [this](int code) { settle(code); });
        connect(dialog, &QObject::destroyed, this, [this] { settle(std::nullopt); });
    }
    std::optional<int> result;
    bool done = false;

Q_SIGNALS:
    void settled();

private:
    void settle(std::optional<int> r)
    {
        if (done)
            return;
        done = true;
        result = r;
        Q_EMIT settled();
    }
};

} // namespace

QCoro::Task<std::optional<int>> awaitDialog(QDialog *dialog)
{
    if (!dialog)
        co_return std::nullopt;
    // Deleted later, not here: the coroutine resumes inside the watcher's own signal.
    auto *watcher = new DialogWatcher(dialog);
    dialog->open();
    if (!watcher->done)
        co_await qCoro(watcher, &DialogWatcher::settled);
    const std::optional<int> result = watcher->result;
    watcher->deleteLater();
    co_return result;
}

#include "dialog_await.moc"
