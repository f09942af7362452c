/*
 * Maps a sort state to its fixed text.
 */
#include "core/models/sort_state.h"

QString toString(SortState state)
{
    switch (state) {
    case SortState::ascending:
        return QStringLiteral("SortState.ascending");
    case SortState::descending:
        return QStringLiteral("SortState.descending");
    case SortState::none:
        break;
    }
    // Reached by none, and by a value outside the enumerators.
    return QStringLiteral("SortState.none");
}
