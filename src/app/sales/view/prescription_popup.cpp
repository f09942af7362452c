/*
 * Asks the user to ignore or browse and turns the answer into a coroutine result. The constructor
 * builds the card, its two buttons close the dialog with distinct codes, and open() awaits that
 * code and maps it to true, false or nothing. A file pick travels separately: onBrowse puts the
 * started task in a slot shared by all instances, and takeStartedPick empties that slot. The pick
 * is stored before the dialog closes, so it is already there when open() resumes.
 */
#include "sales/view/prescription_popup.h"

#include "core/logging/logger.h"
#include "core/platform/platform_services.h"
#include "core/utils/dialog_await.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/focus_helper.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Kept apart from QDialog's Rejected (0) and Accepted (1), so that open() can tell a button press
// from the dialog being closed any other way.
constexpr int kIgnored = 10;
constexpr int kBrowse = 11;

// One slot for the whole program: a later Browse replaces a pick that nobody took.
std::optional<QCoro::Task<QString>> &startedPick()
{
    static std::optional<QCoro::Task<QString>> pick;
    return pick;
}

} // namespace

const QString PrescriptionPopup::kTitle = QStringLiteral("Prescription Needed!");

PrescriptionPopup::PrescriptionPopup(double width, double height, QWidget *parent)
    : OverlayDialog(parent), m_width(width), m_height(height)
{
    setWindowTitle(kTitle);
    setDismissOnOutsideClick(false);

    auto *card = new RoundedFrame;
    card->setObjectName(QStringLiteral("prescriptionCard"));
    card->setFill(Qt::white);
    card->setBorder(QColor(AppColors::teal), 2);
    card->setRadius(12);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);

    auto *band = new RoundedFrame(card);
    band->setObjectName(QStringLiteral("prescriptionBand"));
    band->setFill(QColor(AppColors::teal));
    // The card's radius of 12 less its border of 2 gives 10, so the band's rounding follows the
    // inside of the border.
    band->setRadii(10, 0);
    band->setFixedHeight(qMax(24, qRound(0.05 * height)));
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(8, 0, 8, 0);
    m_title = new QLabel(kTitle, band);
    m_title->setObjectName(QStringLiteral("prescriptionTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    Styles::getHeadingStyle(width, height, Qt::white).applyTo(m_title);
    bandRow->addWidget(m_title);
    column->addWidget(band);

    auto *body = new QWidget(card);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(12, 8, 12, 10);
    bodyColumn->setSpacing(6);
    const TextStyle bodyStyle = Styles::getBodyStyle(width, height);
    auto message = [&](const QString &text, const QColor &color) {
        auto *label = new QLabel(text, body);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        TextStyle style = bodyStyle;
        style.color = color;
        style.applyTo(label);
        bodyColumn->addWidget(label);
        m_messages.append(label);
        return label;
    };
    message(QStringLiteral("This invoice contains one or more Narcotic/Schedule-H/Schedule-H1 medicines. A "
                           "prescription needs to be attached."),
            Qt::black);
    message(QStringLiteral("Row with Blue color  text contains Schedule-H or H1 medicine."), QColor(kScheduleBlue));
    QLabel *pink = message(QStringLiteral("Row with Pink background contains Narcotic medicine."), Qt::black);
    // A label leaves its background unpainted by default, so the pink set in the palette would not
    // show without this.
    pink->setAutoFillBackground(true);
    QPalette palette = pink->palette();
    palette.setColor(QPalette::Window, QColor(kNarcoticPink));
    pink->setPalette(palette);
    bodyColumn->addSpacing(qRound(0.01 * height));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto makeButton = [&](const QString &label, const QString &name) {
        auto *button = new RaisedButton(label, body);
        button->setObjectName(name);
        button->setBackground(QColor(AppColors::teal));
        button->setRadius(5);
        TextStyle style = Styles::buttonTextStyle();
        style.color = Qt::white;
        button->setLabelStyle(style);
        button->setMinimumWidth(qMax(80, qRound(0.06 * width)));
        buttons->addWidget(button);
        return button;
    };
    m_ignore = makeButton(QStringLiteral("Ignore"), QStringLiteral("prescriptionIgnore"));
    m_browse = makeButton(QStringLiteral("Browse"), QStringLiteral("prescriptionBrowse"));
    m_ignore->setAction([this] { done(kIgnored); });
    m_browse->setAction([this] { onBrowse(); });
    bodyColumn->addLayout(buttons);
    column->addWidget(body, 1);
    setCard(card);
}

QPushButton *PrescriptionPopup::ignoreButton() const
{
    return m_ignore;
}

QPushButton *PrescriptionPopup::browseButton() const
{
    return m_browse;
}

void PrescriptionPopup::layoutCard()
{
    QWidget *c = card();
    if (!c)
        return;
    const int w = qMax(280, qRound(0.4 * m_width));
    // The wrapped text may need more room than the window's share, so the larger wins: a window of
    // 1000 by 800 gives a width of 400 and a height of at least 192. The size hint stands in when
    // the card reports no height for that width.
    const int h = qMax(qRound(0.24 * m_height), c->heightForWidth(w) > 0 ? c->heightForWidth(w) : c->sizeHint().height());
    c->setFixedSize(w, h);
    c->move((width() - w) / 2, (height() - h) / 2);
}

void PrescriptionPopup::showEvent(QShowEvent *event)
{
    OverlayDialog::showEvent(event);
    FocusHelper::requestFocusSafely(m_browse);
}

void PrescriptionPopup::onBrowse()
{
    // The host's picker may run a native modal dialog: it is opened here,
    // from the press, never from inside a waiting coroutine.
    if (FileDialogService *dialogs = PlatformServices::fileDialogs()) {
        Logger::writeLog(QStringLiteral("Browsing file or image for prescription."));
        startedPick() = dialogs->openFile(parentWidget(), QStringLiteral("Attach prescription"),
                                          QStringLiteral("Prescription (*.pdf *.jpg *.jpeg *.png)"));
    }
    // Without a file dialog service the popup still closes as Browse, but no new pick is stored.
    done(kBrowse);
}

std::optional<QCoro::Task<QString>> PrescriptionPopup::takeStartedPick()
{
    std::optional<QCoro::Task<QString>> pick = std::move(startedPick());
    // A moved-from optional still counts as holding a value, so without the reset the next call
    // would return an emptied task instead of nothing.
    startedPick().reset();
    return pick;
}

QCoro::Task<std::optional<bool>> PrescriptionPopup::open(QWidget *context, double width, double height)
{
    // The parent may delete the popup during the wait, so a guarded pointer is tested before
    // deleteLater.
    QPointer<PrescriptionPopup> popup(new PrescriptionPopup(width, height, context));
    const std::optional<int> code = co_await awaitDialog(popup.data());
    if (popup)
        popup->deleteLater();
    if (code == kIgnored)
        co_return true;
    if (code == kBrowse)
        co_return false;
    co_return std::nullopt;
}
