#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tellumo/engine/json_text.h"

namespace tellumo {

// Reads a JSON text that arrives in parts (a reply off the network) and gives what
// readJsonText would give for the whole text, without the whole text ever being held: a list of
// tens of megabytes needs no buffer of its size, and fresh memory is what costs most here.
//
// Every value directly inside an array (the records of a list) is read as soon as it is
// complete, straight from the part it arrived in when it lies whole in one; only a value cut by
// a part's end is gathered first. The text outside the arrays is kept with each such value
// replaced by its number, read at the end, and the values put back in their places. Each value
// is checked in place of the whole text, so a broken text is refused as the whole would be.
class JsonStreamReader final {
 public:
  explicit JsonStreamReader(JsonLimits limits = {});

  void feed(std::string_view part);
  // The value of everything fed; the reader is spent afterwards.
  [[nodiscard]] ParsedJson finish();

  [[nodiscard]] std::size_t bytesFed() const { return _fed; }

 private:
  enum class Mode { Outside, Container, Text, Scalar };

  // Inside a string: past its plain run and then one escaped character or its closing quote;
  // true when the string closed.
  bool stepInString(const char*& at, const char* end);
  void scanOutside(const char*& at, const char* end);
  void scanElement(const char*& at, const char* end);
  // Ends the value begun at `begin` (in the part being fed, or gathered when null) before `end`.
  void endElement(const char* begin, const char* end);
  void readElement(std::string_view text);
  // Moves the values back into the arrays of the outer text's value.
  [[nodiscard]] bool putBack(Json& outer);

  JsonLimits _limits;
  std::size_t _fed = 0;
  // As jsonTextDepth counts, over every byte fed.
  int _depth = 0;
  int _deepest = 0;
  bool _inString = false;
  bool _escaped = false;
  bool _broken = false;

  Mode _mode = Mode::Outside;
  // The open arrays and objects of the outer text: '[' or '{'.
  std::vector<char> _open;
  // Inside an array of the outer text, after "[" or ",": the next value is one to read apart.
  bool _valueNext = false;
  // The depth of the array a container value sits in; it ends when the depth comes back.
  int _elementLevel = 0;
  // The value in reading, when a part's end cut it.
  std::string _gathered;
  bool _gathering = false;
  std::string _outer;
  std::vector<Json> _elements;
};

}  // namespace tellumo
