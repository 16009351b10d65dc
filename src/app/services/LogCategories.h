#pragma once

#include <QLoggingCategory>

// The application's logging categories, one per area. Warnings and errors
// (real problems) are on; informational and debug lines are off unless
// switched on, e.g. QT_LOGGING_RULES="ondrel.hotkeys.info=true" or
// "ondrel.*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcStartup)  // "ondrel.startup"
Q_DECLARE_LOGGING_CATEGORY(lcHotKeys)  // "ondrel.hotkeys"
Q_DECLARE_LOGGING_CATEGORY(lcNotes)    // "ondrel.notes"
Q_DECLARE_LOGGING_CATEGORY(lcRates)    // "ondrel.rates"
Q_DECLARE_LOGGING_CATEGORY(lcFiles)    // "ondrel.files"
Q_DECLARE_LOGGING_CATEGORY(lcInstance) // "ondrel.instance"
