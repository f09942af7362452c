#pragma once

#include <QtGlobal>

class MyApp;

// The application library's entry: the host creates the Qt application and
// registers the platform services, then calls this once. Returns the root
// view, or null when another instance already runs (the host then ends).
extern "C" Q_DECL_EXPORT MyApp *brivanaAppMain();
