/*
 * Keeps one process-wide count; the first search gets 1, so 0 matches no started search.
 */
#include "core/state/search_request_counter.h"

namespace {
qint64 searchRequestCounter = 0;
}

qint64 SearchRequestCounter::next()
{
    return ++searchRequestCounter;
}

qint64 SearchRequestCounter::current()
{
    return searchRequestCounter;
}
