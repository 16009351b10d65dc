/*
 * Defines the six declared categories, each enabling warnings and more severe messages by default.
 */
#include "app/services/LogCategories.h"

Q_LOGGING_CATEGORY(lcStartup, "ondrel.startup", QtWarningMsg)
Q_LOGGING_CATEGORY(lcHotKeys, "ondrel.hotkeys", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNotes, "ondrel.notes", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRates, "ondrel.rates", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFiles, "ondrel.files", QtWarningMsg)
Q_LOGGING_CATEGORY(lcInstance, "ondrel.instance", QtWarningMsg)
