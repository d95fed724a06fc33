/*
 * Gives the runner a console for debugging and its command line as UTF-8. Arguments arrive from
 * the platform layer as UTF-16 and pass one by one through ToUtf8, which measures and validates
 * the whole text before it writes a byte.
 */
#include "utils.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <unistd.h>

#include "platform/win32_shim.h"
#include "tellumo/engine/engine.h"

namespace tellumo::runner {

void OpenDebugConsole() {
  // Without a console the standard streams stay as they were.
  if (!platform::AllocConsole()) return;
  if (!platform::ReopenStreamOnConsole(stdout)) ::dup2(::fileno(stdout), 1);
  if (!platform::ReopenStreamOnConsole(stderr)) ::dup2(::fileno(stdout), 2);
  std::ios::sync_with_stdio();
  engine::ResyncOutputStreams();
}

std::vector<std::string> ReadCommandLineArguments() {
  const std::optional<std::vector<std::u16string>> argv = platform::CommandLineToArgv();
  if (!argv) return {};
  std::vector<std::string> arguments;
  for (size_t i = 1; i < argv->size(); ++i) arguments.push_back(ToUtf8(&(*argv)[i]));
  return arguments;
}

namespace {

// Size of the UTF-8 form, or none when the text is not valid UTF-16.
std::optional<size_t> measureUtf8(const std::u16string& text) {
  size_t size = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      size += 1;
    } else if (c < 0x800) {
      size += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF) {
      // The bounds test comes first, so a high surrogate at the very end is refused without
      // reading past the text.
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
      size += 4;
      // Skips the low half of the pair, so a low surrogate met by the loop itself is unpaired.
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    } else {
      size += 3;
    }
  }
  return size;
}

}  // namespace

std::string ToUtf8(const std::u16string* text) {
  if (!text) return {};
  const std::optional<size_t> targetLength = measureUtf8(*text);
  // Null, empty and invalid input all give the same empty text, so a caller cannot tell them
  // apart.
  if (!targetLength || *targetLength == 0) return {};
  std::string out;
  out.reserve(*targetLength);
  for (size_t i = 0; i < text->size(); ++i) {
    char32_t cp = (*text)[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // Reading the next unit needs no bounds test because measuring has already proved the pair
      // complete. For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as
      // F0 9F 98 80.
      cp = 0x10000 + ((cp - 0xD800) << 10) + ((*text)[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  // Both passes must agree on the length; changing the ranges in one means changing the other.
  if (out.size() != *targetLength) return {};
  return out;
}

}  // namespace tellumo::runner
