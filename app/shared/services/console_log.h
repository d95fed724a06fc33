#pragma once

#include <QString>

namespace tellumo::app {

// Every diagnostic line of the process passes through one sink, which masks
// bearer tokens and secret fields even where a caller forgot to.
void installConsoleSink();

// Writes one console line (the product's print).
void consoleLine(const QString& line);

// The masking the sink applies, for callers that build text for elsewhere.
QString maskSecrets(const QString& text);

}  // namespace tellumo::app
