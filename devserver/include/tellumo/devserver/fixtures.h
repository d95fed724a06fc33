#pragma once

#include <map>
#include <string>
#include <vector>

#include "tellumo/engine/json.h"

namespace tellumo::devserver {

// The JSON files of the fixtures folder, by file name. With demo data on, each file in
// its demo/ subfolder is merged over the file of the same name: arrays are appended,
// and so are arrays one level down in an object; other members are added or replaced.
class Fixtures final {
 public:
  // False, with `error` naming the file, when a file is not valid JSON or a demo file
  // does not fit the shape of its base file. A missing folder is an error too.
  [[nodiscard]] bool load(const std::string& dir, bool demo, std::string* error);

  // The parsed file, or null when there is no such file.
  [[nodiscard]] const Json& file(const std::string& name) const;
  [[nodiscard]] Json* find(const std::string& name);
  [[nodiscard]] std::vector<std::string> names() const;

 private:
  std::map<std::string, Json> _files;
};

}  // namespace tellumo::devserver
