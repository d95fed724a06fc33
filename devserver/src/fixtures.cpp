/*
 * Loads a folder of JSON fixtures into a map keyed by file name, optionally merging a demo
 * subfolder on top, and hands the parsed values out by name. Loading stops at the first problem
 * and describes it in the error text. After a failed load the map may be partly filled, so callers
 * must heed the result.
 */
#include "tellumo/devserver/fixtures.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tellumo/devserver/crypto.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::devserver {

namespace fs = std::filesystem;

namespace {

// Reads the files directly inside the folder and skips subfolders, so demo/ isn't picked up with
// the base files. The key is the bare file name, which lets demo/users.json meet users.json.
bool readJsonFiles(const fs::path& dir, std::map<std::string, Json>& files, std::string* error) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool readOk = !in.bad();
    Json parsed = parseJsonValue(text);
    // users.json holds demo passwords in clear; they should not linger in freed memory.
    crypto::cleanse(text);
    if (!readOk || parsed.is_discarded()) {
      if (error) *error = "fixture " + entry.path().string() + " is not valid JSON";
      return false;
    }
    files[entry.path().filename().string()] = std::move(parsed);
  }
  // A folder that can't be opened gives an empty loop and sets ec, so without this check it would
  // pass for an empty folder.
  if (ec) {
    if (error) *error = "cannot read fixtures folder " + dir.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// Appends arrays; an object takes the demo members, appending where both hold arrays.
bool mergeDemo(Json& base, Json&& demo) {
  if (base.is_array() && demo.is_array()) {
    for (auto& item : demo) base.push_back(std::move(item));
    return true;
  }
  if (!base.is_object() || !demo.is_object()) return false;
  for (auto it = demo.begin(); it != demo.end(); ++it) {
    auto existing = base.find(it.key());
    // An array member must meet an array and grows; other members are replaced whole, nested
    // objects too. {"a":[1],"b":2} with {"a":[3],"b":4} gives {"a":[1,3],"b":4}.
    if (existing != base.end() && existing->is_array()) {
      if (!it.value().is_array()) return false;
      for (auto& item : it.value()) existing->push_back(std::move(item));
    } else {
      base[it.key()] = std::move(it.value());
    }
  }
  return true;
}

}  // namespace

bool Fixtures::load(const std::string& dir, bool demo, std::string* error) {
  // Clearing first means a reload keeps nothing old, but references from file() and pointers from
  // find() no longer hold.
  _files.clear();
  if (!fs::is_directory(dir)) {
    if (error) *error = "fixtures folder " + dir + " does not exist";
    return false;
  }
  if (!readJsonFiles(dir, _files, error)) return false;
  const fs::path demoDir = fs::path(dir) / "demo";
  // A missing demo folder is no error; the base files then stand alone.
  if (!demo || !fs::is_directory(demoDir)) return true;
  std::map<std::string, Json> demoFiles;
  if (!readJsonFiles(demoDir, demoFiles, error)) return false;
  for (auto& [name, content] : demoFiles) {
    auto base = _files.find(name);
    if (base == _files.end()) {
      _files[name] = std::move(content);
    } else if (!mergeDemo(base->second, std::move(content))) {
      if (error) *error = "demo fixture " + name + " does not fit the shape of its base file";
      return false;
    }
  }
  return true;
}

// An unknown name gives a shared null value, so callers test the type, as with is_object(), and
// need no existence check.
const Json& Fixtures::file(const std::string& name) const {
  static const Json none;
  const auto it = _files.find(name);
  return it == _files.end() ? none : it->second;
}

// The writable counterpart of file(): changes made through the pointer show up there, and an
// unknown name gives nullptr.
Json* Fixtures::find(const std::string& name) {
  const auto it = _files.find(name);
  return it == _files.end() ? nullptr : &it->second;
}

// The names come out sorted, as the map keeps its keys in order.
std::vector<std::string> Fixtures::names() const {
  std::vector<std::string> out;
  for (const auto& entry : _files) out.push_back(entry.first);
  return out;
}

}  // namespace tellumo::devserver
