/*
 * Registers a gallery page for each of the settings sections listed below and builds it when its
 * stored lambda is called. Registration runs during static initialisation, before main() creates
 * AppStates, so anything that touches shared state stays inside the builder. The builder fills in
 * a screen size, a shortcut template and a signed-in user where these are still unset, marks the
 * settings page as shown, and returns a host widget that holds the panel.
 */
#include "gallery/gallery_registry.h"
#include "core/controllers/top_bar_controller.h"
#include "core/session/session_providers.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"
#include "shortcuts/services/shortcut_manager.h"
#include "widgets/frame/settings_widget.h"
#include "widgets/responsive.h"

#include <QResizeEvent>

namespace {

// Actions are grouped by screen, so one action may appear under two groups, as move_to_first_row
// does with Ctrl+Home.
const QByteArray kSampleTemplate = R"({
  "templateName": "gallery",
  "displayName": "Gallery",
  "shortcuts": {
    "global_navigation": [
      {"action": "open_sales", "keyCombination": "Alt+S", "description": "Open sales"},
      {"action": "open_inventory", "keyCombination": "Alt+I", "description": "Open inventory"},
      {"action": "toggle_settings", "keyCombination": "Ctrl+Shift+S", "description": "Open or close settings"}
    ],
    "sales": [
      {"action": "new_tab", "keyCombination": "Ctrl+T", "description": "New bill tab"},
      {"action": "print_bill", "keyCombination": "Ctrl+P", "description": "Print the bill"},
      {"action": "save_draft", "keyCombination": "Ctrl+D", "description": "Save as draft"}
    ],
    "purchase": [
      {"action": "submit_purchase", "keyCombination": "Ctrl+Enter", "description": "Submit the invoice"}
    ],
    "purchase_return": [
      {"action": "move_to_first_row", "keyCombination": "Ctrl+Home", "description": "First row"}
    ],
    "add_inventory": [
      {"action": "move_to_first_row", "keyCombination": "Ctrl+Home", "description": "First row"}
    ]
  }
})";

// A page-sized stand-in with the panel where the scaffold puts it.
class PanelHost : public QWidget {
public:
    explicit PanelHost(SettingsWidget::Section section)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xFFE2F0D9));
        setPalette(p);
        // The panel must exist before a resize event arrives, because resizeEvent() uses m_panel
        // without a null check.
        m_panel = new SettingsWidget(this);
        m_panel->showSection(section);
        setMinimumSize(1280, 800);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The panel sits in no layout, so its place has to be worked out again whenever the host
        // changes size.
        m_panel->setGeometry(SettingsWidget::panelGeometry(QSizeF(size())));
    }

private:
    SettingsWidget *m_panel = nullptr;
};

QWidget *buildSettingsPage(SettingsWidget::Section section)
{
    if (!Responsive::isInitialized())
        Responsive::init(1280);
    if (!ShortcutManager::currentTemplate())
        ShortcutManager::loadTemplate(QStringLiteral("gallery"), kSampleTemplate);
    UserData &user = SharedStates::get<SignedInUserState>()->userData;
    // This is a reference into the shared state, so the sample name outlasts the page. A user who
    // already has a first name is left alone.
    if (user.firstName.isEmpty()) {
        user.firstName = QStringLiteral("Asha");
        user.lastName = QStringLiteral("Rao");
        user.roles = {QStringLiteral("Owner"), QStringLiteral("Store Manager")};
    }
    auto *settings = SharedStates::get<SettingProvider>();
    settings->showSettingsPage = true;
    // The flag is set first, so listeners that read it during the notification see the new value.
    settings->notifyListeners();
    return new PanelHost(section);
}

bool registerSections()
{
    for (SettingsWidget::Section section :
         {SettingsWidget::Section::General, SettingsWidget::Section::Account, SettingsWidget::Section::Shortcuts,
          SettingsWidget::Section::RefreshSettings, SettingsWidget::Section::Help})
        GalleryRegistry::add(QStringLiteral("Settings page: ") + SettingsWidget::sectionTitle(section),
                             [section] { return buildSettingsPage(section); });
    // The section is captured by value because the loop variable is gone by the time a builder
    // runs.
    return true;
}

} // namespace

static const bool reg = registerSections();
