#pragma once

#include "core/change_notifier.h"
#include "purchase/returns/models/systematic_return_popup_model.h"

// Holds the model of one systematic-return popup while it is open; made for
// each popup and dropped with it.
class SystematicReturnController : public ChangeNotifier {
    Q_OBJECT
public:
    explicit SystematicReturnController(SystematicReturnPopupModel model, QObject *parent = nullptr)
        : ChangeNotifier(parent), m_popupModel(std::move(model))
    {
    }

    SystematicReturnPopupModel &popupModel() { return m_popupModel; }
    const SystematicReturnPopupModel &popupModel() const { return m_popupModel; }

private:
    SystematicReturnPopupModel m_popupModel;
};
