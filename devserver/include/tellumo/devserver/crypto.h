#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Small wrappers over OpenSSL for tokens, password hashes and codes.
namespace tellumo::devserver::crypto {

// Bytes from the operating system's generator; throws std::runtime_error if it fails,
// because a predictable token is worse than no answer.
[[nodiscard]] std::string randomBytes(std::size_t count);

[[nodiscard]] std::string toHex(std::string_view bytes);
[[nodiscard]] std::string base64Url(std::string_view bytes);

// Raw 32-byte digests.
[[nodiscard]] std::string sha256(std::string_view data);
[[nodiscard]] std::string pbkdf2Sha256(std::string_view password, std::string_view salt,
                                       int iterations);

// Compares without an early exit, so the time taken says nothing about where they differ.
[[nodiscard]] bool constantTimeEquals(std::string_view a, std::string_view b);

// Overwrites a secret before its memory is given back.
void cleanse(std::string& secret);

}  // namespace tellumo::devserver::crypto
