#pragma once

#include <QtGlobal>

class QWidget;

// Colours of a bill row without a style sheet of its own: the text colour
// goes through the row's palette to its labels and cells, the background is
// painted by the row. Style sheets per row made every new row re-polish its
// whole subtree.
namespace SalesGridRowColours {

// Text colour (ARGB) of the row's labels and cells, in every state.
void applyText(QWidget *row, quint32 text);
// Fills the row with the background (ARGB); a transparent one leaves the grid's white.
void paintBackground(QWidget *row, quint32 background);

} // namespace SalesGridRowColours
