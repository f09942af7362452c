/*
 * Builds one gallery page that sets the button widgets, the spinners and the icons side by side in
 * their different states. The builder function is handed uncalled to the registry by a static
 * initialiser at the end, together with the page title. Each form row pairs a caption with a strip
 * made by a small layout helper. The handlers behind the buttons are empty, so a press changes
 * nothing outside the button itself.
 */
#include "gallery/gallery_registry.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/buttons/common_button.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/buttons/top_action_button.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {
// Puts the widgets into one box from left to right. Adding them to the layout makes the box their
// parent, so they are deleted with it; the box itself has no parent until the form takes it.
QWidget *row(std::initializer_list<QWidget *> widgets)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    // The stretch takes the spare width, which keeps the buttons together at the left.
    layout->addStretch(1);
    return box;
}

// Stands in for an asynchronous press handler. The co_return is what makes this a coroutine, and
// the task it gives is finished as soon as it has run.
QCoro::Task<void> nothing()
{
    co_return;
}

QWidget *buildButtons()
{
    // Sets a width only when none has been set, so a value from the application or an earlier page
    // stays in force.
    if (!Responsive::isInitialized())
        Responsive::init(1280);
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    const QColor teal(AppColors::teal);
    const double W = 1280;
    const double H = 800;

    // Kept in a variable because the focus has to be asked for on this one button. A window has a
    // single focus widget, so the look is lost once another widget takes it.
    auto *focused = new FocusableButton(W, H, teal, [] {}, QStringLiteral("Focused"));
    focused->setFocus();
    form->addRow(QStringLiteral("Commonbutton"),
                 row({new Commonbutton(true, false, [] {}, QStringLiteral("Process File")),
                      new Commonbutton(false, false, [] {}, QStringLiteral("View Format")),
                      new Commonbutton(true, true, [] {}, QStringLiteral("Create New Format"))}));
    form->addRow(QStringLiteral("commonButton"),
                 row({commonButton(false, [] {}, {}), commonButton(true, [] {}, {})}));
    form->addRow(QStringLiteral("FocusableButton"),
                 row({new FocusableButton(W, H, teal, [] {}, QStringLiteral("Submit")), focused,
                      new FocusableButton(W, H, teal, [] {}, QStringLiteral("Busy"), true)}));
    form->addRow(QStringLiteral("HighlightedButton"),
                 row({new HighlightedButton(teal, nothing, QStringLiteral("Proceed")),
                      new HighlightedButton(teal, nothing, QStringLiteral("Proceed"), true)}));
    // The second and third buttons differ only in their text and the last flag, so the pair shows
    // what that flag does while the third argument is false.
    form->addRow(QStringLiteral("CallToActionButton"),
                 row({new CallToActionButton(QStringLiteral("Submit"), false, true, 140, 44, nothing),
                      new CallToActionButton(QStringLiteral("Disabled"), false, false, 140, 44, nothing, {}, teal, true),
                      new CallToActionButton(QStringLiteral("Kept colour"), false, false, 140, 44, nothing, {}, teal,
                                             false),
                      new CallToActionButton(QStringLiteral("Busy"), true, true, 140, 44, nothing)}));
    const QColor brown(AppColors::brown);
    const QColor grey(AppColors::grey);
    form->addRow(QStringLiteral("topActionButton"),
                 row({topActionButton(QStringLiteral("Update"), brown, grey, AppIcons::icon(AppIcons::Kind::Check), {},
                                      40, 130, 0.1, true),
                      topActionButton(QStringLiteral("Edit"), brown, grey, AppIcons::icon(AppIcons::Kind::Edit), {}, 40,
                                      130, 0.1, true),
                      topActionButton(QStringLiteral("Save"), brown, grey, AppIcons::icon(AppIcons::Kind::Save), {}, 40,
                                      130, 0.1),
                      topActionButton(QStringLiteral("Print"), brown, grey, AppIcons::icon(AppIcons::Kind::Print), {},
                                      40, 130, 0.1)}));
    form->addRow(QStringLiteral("Spinners"), row({new BusySpinner(20, Styles::loadingColor()),
                                                  new BusySpinner(32, QColor(AppColors::teal), 3)}));
    auto *icons = new QWidget;
    auto *iconRow = new QHBoxLayout(icons);
    // Walks the list the icon set itself reports, so a kind added there turns up here without a
    // change to this page.
    for (AppIcons::Kind kind : AppIcons::allKinds()) {
        auto *label = new QLabel;
        label->setPixmap(AppIcons::pixmap(kind, 24, brown));
        label->setToolTip(AppIcons::name(kind));
        iconRow->addWidget(label);
    }
    iconRow->addStretch(1);
    form->addRow(QStringLiteral("Icons"), icons);
    return page;
}
} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("Buttons"), buildButtons);
