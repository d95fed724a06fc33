#pragma once

#include <nlohmann/json.hpp>

#include "tellumo/engine/json_object_map.h"

namespace tellumo {
// Keeps member order and the integer/real distinction of backend records; member lookups
// take constant time however many members an object has.
using Json = nlohmann::basic_json<JsonObjectMap>;
}  // namespace tellumo

// The value type, its object map, parser and printer are compiled once, in json_instances.cpp
// (library tellumo_json), instead of in every file that reads or writes a record: with the
// sanitizers on, their code was the largest part of most files' compile time.
#define TELLUMO_JSON_INSTANCES(kind)                                                            \
  namespace nlohmann {                                                                          \
  inline namespace json_abi_v3_11_2 {                                                           \
  kind template class basic_json<tellumo::JsonObjectMap>;                                       \
  namespace detail {                                                                            \
  kind template class serializer<tellumo::Json>;                                                \
  kind template class lexer<tellumo::Json, iterator_input_adapter<const char*>>;                \
  kind template class lexer<tellumo::Json,                                                      \
                            iterator_input_adapter<std::string::const_iterator>>;               \
  kind template class parser<tellumo::Json, iterator_input_adapter<const char*>>;               \
  kind template class parser<tellumo::Json,                                                     \
                             iterator_input_adapter<std::string::const_iterator>>;              \
  kind template class json_sax_dom_parser<tellumo::Json>;                                       \
  kind template class json_sax_dom_callback_parser<tellumo::Json>;                              \
  }                                                                                             \
  }                                                                                             \
  }                                                                                             \
  kind template class tellumo::JsonObjectMap<std::string, tellumo::Json, std::less<void>,       \
                                             std::allocator<std::pair<const std::string,        \
                                                                      tellumo::Json>>>;         \
  kind template class std::vector<tellumo::Json>;

#ifndef TELLUMO_JSON_INSTANTIATE
TELLUMO_JSON_INSTANCES(extern)
#endif
