#include "gallery/gallery_registry.h"
#include "widgets/frame/backend_status_indicator.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {
QWidget *buildBackendBadge()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);

    // Each state as it looks; these badges never check.
    auto *states = new QWidget;
    auto *row = new QHBoxLayout(states);
    for (BackendState state :
         {BackendState::unknown, BackendState::running, BackendState::stopped, BackendState::issue}) {
        auto *badge = new BackendStatusIndicator;
        badge->showFixedState(state);
        row->addWidget(badge);
        row->addWidget(new QLabel(BackendStatusIndicator::tooltipFor(state)));
    }
    row->addStretch(1);
    form->addRow(QStringLiteral("States"), states);
    // A live one: checks the service at the base address when shown; click it for the dialog.
    form->addRow(QStringLiteral("Live badge"), new BackendStatusIndicator);

    BackendActionsDialog running(BackendState::running, nullptr);
    form->addRow(QStringLiteral("Dialog, running"), dialogPreview(running));
    BackendActionsDialog issue(BackendState::issue, nullptr);
    form->addRow(QStringLiteral("Dialog, issue"), dialogPreview(issue));
    return page;
}
} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("Backend badge"), [] { return buildBackendBadge(); });
