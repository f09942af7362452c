#include "widgets/frame/backend_status_indicator.h"

BackendStatusIndicator::BackendStatusIndicator(QWidget *parent) : QWidget(parent)
{
}
