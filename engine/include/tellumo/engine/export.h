/*
 * Exports marked symbols from their library, the second macro with unmangled C names.
 */
#pragma once

#define TELLUMO_ENGINE_EXPORT __attribute__((visibility("default")))
#define TELLUMO_APP_EXPORT extern "C" __attribute__((visibility("default")))
