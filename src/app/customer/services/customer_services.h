#pragma once

// Keeps the customer-to-tabs map of the sales state in step with the tab
// list: called by sales before it removes the tab at `index`. The index
// leaves the list of the customer that holds it (the customer's entry goes
// when its list is empty), and every index above it moves down by one, as
// the tabs after the closed one do.
void removeTabByIndex(int index);
