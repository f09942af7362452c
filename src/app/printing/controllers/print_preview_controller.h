#pragma once

#include "core/change_notifier.h"

// State of the bill print preview.
class PrintPreviewController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
