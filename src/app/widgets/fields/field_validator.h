#pragma once

#include <QString>
#include <functional>
#include <optional>

// Checks a field's text when its form is validated: nothing when the text is
// fine, otherwise the message shown under the field.
using FieldValidator = std::function<std::optional<QString>(const QString &text)>;
