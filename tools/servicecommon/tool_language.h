// The interface language of the service tools: the system default locale's
// language identifier ("0409", "0411") taken as a decimal number; 411
// selects the Japanese texts, every other value the English ones.
#pragma once

#include "win/windows.h"

#define TOOL_LANGUAGE_DEFAULT 409
#define TOOL_LANGUAGE_JAPANESE 411

// The language value, TOOL_LANGUAGE_DEFAULT when it cannot be read.
int tool_language_value();
// 1 when the value selects the Japanese texts.
int tool_language_is_japanese();
