#pragma once

class QWidget;

// Closes the topmost route over the context: the open modal dialog when
// there is one (rejected, so an awaiting caller sees no result), otherwise
// the top page of the context's navigator. The last page is never removed.
void closeTopmostRoute(QWidget *context);
