#pragma once

#include <QString>

// Sort of one grid column.
enum class SortState { none, ascending, descending };

// "SortState.none", "SortState.ascending", "SortState.descending".
QString toString(SortState state);
