#pragma once

#include <QtGlobal>

// Numbers every product search of the application. A search takes the next
// number before its request and applies the reply only while the reply's
// number is still the current one; the count only grows during a run.
class SearchRequestCounter {
public:
    // Starts a new search and returns its number.
    static qint64 next();
    // The number of the latest search started; 0 before the first.
    static qint64 current();
    static bool isCurrent(qint64 requestID) { return requestID == current(); }
};
