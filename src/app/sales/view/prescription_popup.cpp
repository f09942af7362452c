#include "sales/view/prescription_popup.h"

#include "core/utils/dialog_await.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kIgnored = 10;
constexpr int kBrowse = 11;
} // namespace

const QString PrescriptionPopup::kTitle = QStringLiteral("Prescription Needed!");

PrescriptionPopup::PrescriptionPopup(double width, double height, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(kTitle);
    setModal(true);
    resize(qMax(320, static_cast<int>(width * 0.4)), qMax(180, static_cast<int>(height * 0.3)));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(kTitle, this);
    title->setObjectName(QStringLiteral("prescriptionTitle"));
    layout->addWidget(title);
    for (const QString &text :
         {QStringLiteral("This invoice contains one or more Narcotic/Schedule-H/Schedule-H1 medicines. A "
                         "prescription needs to be attached."),
          QStringLiteral("Row with Blue color  text contains Schedule-H or H1 medicine."),
          QStringLiteral("Row with Pink background contains Narcotic medicine.")}) {
        auto *label = new QLabel(text, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *buttons = new QHBoxLayout;
    m_ignore = new QPushButton(QStringLiteral("Ignore"), this);
    m_browse = new QPushButton(QStringLiteral("Browse"), this);
    buttons->addWidget(m_ignore);
    buttons->addWidget(m_browse);
    layout->addLayout(buttons);
    m_browse->setDefault(true);
    connect(m_ignore, &QPushButton::clicked, this, [this] { done(kIgnored); });
    connect(m_browse, &QPushButton::clicked, this, [this] { done(kBrowse); });
}

QCoro::Task<std::optional<bool>> PrescriptionPopup::open(QWidget *context, double width, double height)
{
    QPointer<PrescriptionPopup> popup(new PrescriptionPopup(width, height, context ? context->window() : nullptr));
    const std::optional<int> code = co_await awaitDialog(popup.data());
    if (popup)
        popup->deleteLater();
    if (code == kIgnored)
        co_return true;
    if (code == kBrowse)
        co_return false;
    co_return std::nullopt;
}
