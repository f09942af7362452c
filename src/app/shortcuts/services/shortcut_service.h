#pragma once

#include "shortcuts/models/shortcut_config.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class QWidget;

// Fetches a named shortcut template from the REST service.
class ShortcutService {
public:
    ShortcutService() = delete;

    // The template for the signed-in store; none (and a log line) when the
    // reply is not 200, is {} or is not a template. Never throws.
    static QCoro::Task<std::optional<ShortcutTemplate>> fetchShortcutTemplate(QString templateName, QWidget *context);
};
