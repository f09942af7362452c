/*
 * Builds one form for two jobs: registering a point-of-sale terminal and, with the edit flag set,
 * renaming an existing one. Typed names go into the model of the shared POSSetupViewController,
 * whose changed signal calls build() so that buildView copies the model into the fields. As that
 * model is shared between visits, the constructor refreshes parts of it before the first build.
 * Only registration starts a look-up, on the first show.
 */
#include "startup/views/pos_setup.h"

#include "core/navigation/screen_factory.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "startup/controllers/pos_setup_view_controller.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/frame/common_structure_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>
#include <tuple>
#include <utility>

namespace {
// Registration opens inside the frame of the set-up screens; renaming shows the bare
// form, as the administration screen puts it in a dialog.
QWidget *buildPosSetup(const QVariantList &args)
{
    // Missing arguments read as index 0 and edit false, so a call without arguments opens the
    // registration form in its frame.
    const int index = args.value(0).toInt();
    const bool edit = args.value(1).toBool();
    auto *screen = new POSSetup(index, edit);
    if (edit)
        return screen;
    CommonStructureView::Options options;
    options.showSideWidget = false;
    auto *frame = new CommonStructureView(screen, {}, {}, QStringLiteral("loginSetup"), false, options);
    frame->setObjectName(QStringLiteral("POSSetupFrame"));
    return frame;
}

const ScreenRegistration posSetupRegistration(QStringLiteral("POSSetup"), &buildPosSetup);

QLineEdit *readOnlyField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    // Tab goes from the name straight to the button.
    field->setFocusPolicy(Qt::NoFocus);
    return field;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return label;
}

// setText moves the cursor to the end, so text that has not changed is left alone. When the text
// does differ, the cursor moves.
void setTextKeepingCursor(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}
} // namespace

POSSetup::POSSetup(int index, bool edit, QWidget *parent)
    : ContextStateful(parent), m_index(index), m_edit(edit), m_controller(SharedStates::get<POSSetupViewController>())
{
    setObjectName(QStringLiteral("POSSetup"));
    auto *outer = new QVBoxLayout(this);
    outer->addStretch();
    auto *box = new QWidget(this);
    box->setMinimumWidth(560);
    auto *grid = new QGridLayout(box);
    grid->setHorizontalSpacing(24);

    auto *title = new QLabel(QStringLiteral("Setup POS"), box);
    title->setObjectName(QStringLiteral("posSetupTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    grid->addWidget(title, 0, 0, 1, 2);

    grid->addWidget(caption(QStringLiteral("POS Name*"), box), 1, 0);
    grid->addWidget(caption(QStringLiteral("UUID*"), box), 1, 1);
    m_posName = new QLineEdit(box);
    m_posName->setObjectName(QStringLiteral("posNameField"));
    grid->addWidget(m_posName, 2, 0);
    m_uuid = readOnlyField(QStringLiteral("uuidField"), box);
    m_uuid->setText(QStringLiteral("UUID XXXXX"));
    grid->addWidget(m_uuid, 2, 1);
    m_posNameError = new QLabel(box);
    m_posNameError->setObjectName(QStringLiteral("posNameError"));
    m_posNameError->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    grid->addWidget(m_posNameError, 3, 0);

    // Two read-only facts a row, each under its caption.
    const auto addFacts = [grid, box](int row, const QString &left, const QString &leftName, const QString &right,
                                      const QString &rightName) {
        grid->addWidget(caption(left, box), row, 0);
        grid->addWidget(caption(right, box), row, 1);
        QLineEdit *leftField = readOnlyField(leftName, box);
        QLineEdit *rightField = readOnlyField(rightName, box);
        grid->addWidget(leftField, row + 1, 0);
        grid->addWidget(rightField, row + 1, 1);
        return std::pair{leftField, rightField};
    };
    // Each call fills two grid rows, captions in the given row and fields in the next. Row 4
    // therefore uses 4 and 5, row 6 uses 6 and 7, and the status label follows in row 8.
    std::tie(m_deviceName, m_deviceID) = addFacts(4, QStringLiteral("Device Name*"), QStringLiteral("deviceNameField"),
                                                  QStringLiteral("Device ID*"), QStringLiteral("deviceIDField"));
    std::tie(m_os, m_osBuild) = addFacts(6, QStringLiteral("OS*"), QStringLiteral("osField"), QStringLiteral("OS Build*"),
                                         QStringLiteral("osBuildField"));

    m_status = new QLabel(box);
    m_status->setObjectName(QStringLiteral("posSetupStatus"));
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    grid->addWidget(m_status, 8, 0, 1, 2);

    m_submit = new RaisedButton(QString(), box);
    m_submit->setObjectName(QStringLiteral("posSetupSubmit"));
    m_submit->setMinimumSize(160, 40);
    // The bar lies on top of the button and in no layout, so buildView has to position it by hand.
    m_busy = new QProgressBar(m_submit);
    m_busy->setObjectName(QStringLiteral("posSetupBusy"));
    m_busy->setRange(0, 0); // runs without an end
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(60, 8);
    // Lets clicks on the bar through to the button beneath it.
    m_busy->setAttribute(Qt::WA_TransparentForMouseEvents);
    grid->addWidget(m_submit, 9, 0, 1, 2, Qt::AlignHCenter);
    outer->addWidget(box, 0, Qt::AlignHCenter);
    outer->addStretch();
    setTabOrder(m_posName, m_submit);

    // Always pressable: the controller's busy flag makes a press while busy do nothing.
    connect(m_submit, &RaisedButton::pressedAction, this, &POSSetup::submit);
    connect(m_posName, &QLineEdit::returnPressed, this, &POSSetup::submit);
    // textEdited fires only for the user's edits, so text set by buildView is not written back to
    // the model.
    connect(m_posName, &QLineEdit::textEdited, this, [this](const QString &text) { m_controller->model.posName = text; });
    connect(m_controller, &ChangeNotifier::changed, this, [this] { build(); });

    // The model outlives the screen; the facts are read again at every opening.
    if (m_edit) {
        const auto &terminalAt = POSSetupViewController::terminalAdministration().terminalAt;
        // The look-up function may be unset and may find no terminal for the index; either way the
        // name starts empty. When registering, this block is skipped and the constructor leaves
        // the model's name as it is.
        const auto terminal = terminalAt ? terminalAt(m_index) : std::nullopt;
        m_controller->model.posName = terminal ? terminal->posName : QString();
    }
    // Clears an error left over from an earlier visit, which build() would otherwise show at once.
    m_controller->model.posNameError.clear();
    // The changed connection already exists here, so facts that arrive later still reach the
    // fields. Until then build() shows what the model holds.
    fireAndForget(m_controller->initPlatformState(), QStringLiteral("POS SETUP: device facts"));
    build();
}

void POSSetup::buildView()
{
    const POSSetupViewModel &m = m_controller->model;
    setTextKeepingCursor(m_posName, m.posName);
    m_posNameError->setText(m.posNameError);
    m_posNameError->setVisible(!m.posNameError.isEmpty());
    setTextKeepingCursor(m_deviceName, m.deviceName);
    setTextKeepingCursor(m_deviceID, m.deviceID);
    setTextKeepingCursor(m_os, m.os);
    setTextKeepingCursor(m_osBuild, m.osBuild);
    m_status->setText(m.statusText);
    m_status->setVisible(!m.statusText.isEmpty());
    // The caption is blanked while busy to make room for the bar drawn over it.
    m_submit->setText(m.busy ? QString() : (m_edit ? QStringLiteral("Update") : QStringLiteral("Submit")));
    m_busy->setVisible(m.busy);
    // Worked out again at each build, since the layout may have resized the button. At 160 by 40
    // the 60 by 8 bar goes to x = (160 - 60) / 2 = 50 and y = (40 - 8) / 2 = 16.
    m_busy->move((m_submit->width() - m_busy->width()) / 2, (m_submit->height() - m_busy->height()) / 2);
}

void POSSetup::showEvent(QShowEvent *event)
{
    ContextStateful::showEvent(event);
    m_posName->setFocus();
    // The look-up runs once per screen object, however often the page is shown, and not at all
    // when renaming.
    if (m_edit || m_lookUpStarted)
        return;
    m_lookUpStarted = true;
    // After the first frame, as the screen is on the window by then.
    QPointer<POSSetup> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        fireAndForget(self->m_controller->getPosByUUIDService(self.data(), false, self->m_index),
                      QStringLiteral("POS SETUP: look-up"));
    });
}

void POSSetup::submit()
{
    // Takes the name from the field once more, which also covers text that arrived without a
    // textEdited signal. Nothing is checked here: an empty name is passed on to the controller
    // too.
    m_controller->model.posName = m_posName->text();
    fireAndForget(m_controller->onPressSubmit(this, m_edit, m_index), QStringLiteral("POS SETUP: submit"));
}
