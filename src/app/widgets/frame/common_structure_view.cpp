#include "widgets/frame/common_structure_view.h"

CommonStructureView::CommonStructureView(QWidget *parent) : QWidget(parent)
{
}
