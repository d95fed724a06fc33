// The driver's identity capture: the generative-AI service's generateContent (its public
// request and reply forms, on loopback), the registration's document uploads without a token,
// and the document and face verification, whose outcomes alone decide whether a registered
// driver counts as verified.
#include <algorithm>
#include <string>

#include <httplib.h>

#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/crypto.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

constexpr const char* kGenerateSuffix = ":generateContent";
constexpr std::size_t kIdentityDocumentMaxBytes = 10 * 1024 * 1024;
// The accepted values of `documentType`; the chosen one also becomes part of the stored document's
// URL.
constexpr const char* kRegistrationDocumentTypes[] = {"id_front", "id_back", "license_front",
                                                      "license_back"};

// The service's error object, as its public interface sends it.
Reply serviceError(int status, const std::string& message, const std::string& code) {
  // The numeric HTTP status is repeated as `code` in the body, while the parameter `code` supplies
  // the textual `status`.
  Reply reply;
  reply.status = status;
  reply.body = Json{{"error", Json{{"code", status}, {"message", message}, {"status", code}}}};
  return reply;
}

Reply candidateReply(Json candidate) {
  Reply reply;
  reply.body =
      Json{{"candidates", Json::array({std::move(candidate)})},
           {"usageMetadata",
            Json{{"promptTokenCount", 300}, {"candidatesTokenCount", 1}, {"totalTokenCount", 301}}},
           {"modelVersion", "stand-in"}};
  return reply;
}

// An empty text gives a candidate with an empty `parts` array that still finishes with STOP, so a
// script can play a model that said nothing.
Reply textReply(const std::string& text) {
  Json parts = Json::array();
  if (!text.empty()) parts.push_back(Json{{"text", text}});
  return candidateReply(Json{{"content", Json{{"parts", parts}, {"role", "model"}}},
                             {"finishReason", "STOP"},
                             {"index", 0}});
}

// One scripted answer: {"text"}, {"blockReason"}, {"finishReason"} or {"status"}.
Reply scriptedAnswer(const Json& step) {
  // The members are tried in a fixed order: `status` wins over `blockReason`, that over
  // `finishReason`, and `text` is the fallback. A scripted 503 is reported as INTERNAL, a 429 as
  // INVALID_ARGUMENT.
  if (step.contains("status") && step["status"].is_number_integer()) {
    const int status = step["status"].get<int>();
    return serviceError(status, status >= 500 ? "Internal error encountered." : "Bad request",
                        status >= 500 ? "INTERNAL" : "INVALID_ARGUMENT");
  }
  if (step.contains("blockReason")) {
    Reply reply;
    // A blocked prompt is answered without any `candidates` member, unlike the replies built by
    // candidateReply.
    reply.body = Json{{"promptFeedback", Json{{"blockReason", step["blockReason"]}}}};
    return reply;
  }
  if (step.contains("finishReason")) {
    return candidateReply(Json{{"finishReason", step["finishReason"]}, {"index", 0}});
  }
  return textReply(step.value("text", std::string()));
}

// contents[0] a user turn whose parts are a text and an inline JPEG, as the client sends them.
bool wellFormedTurn(const Json& body) {
  // Each check guards the next: operator[] on a const Json must not be used with a key that is
  // absent, so `contains` has to come first.
  if (!body.is_object() || !body.contains("contents") || !body["contents"].is_array() ||
      body["contents"].empty()) {
    return false;
  }
  const Json& turn = body["contents"][0];
  if (!turn.is_object() || !turn.contains("parts") || !turn["parts"].is_array()) return false;
  const Json& parts = turn["parts"];
  // Exactly two parts in this order are accepted; an image placed before the text is refused.
  if (parts.size() != 2 || !parts[0].is_object() || !parts[0].contains("text") ||
      !parts[0]["text"].is_string()) {
    return false;
  }
  if (!parts[1].is_object() || !parts[1].contains("inlineData")) return false;
  const Json& image = parts[1]["inlineData"];
  return image.is_object() && image.value("mimeType", "") == "image/jpeg" &&
         image.contains("data") && image["data"].is_string();
}

Reply generateContent(const Request& request, DevState& state) {
  std::string call = request.param("call");
  // The path parameter holds model and method together: "m1:generateContent" has 18 characters,
  // the suffix 16, which leaves "m1". The size test refuses an empty model name and keeps the
  // subtraction from wrapping around.
  if (call.size() <= std::string(kGenerateSuffix).size() ||
      call.compare(call.size() - std::string(kGenerateSuffix).size(), std::string::npos,
                   kGenerateSuffix) != 0) {
    return serviceError(404, "Method not found.", "NOT_FOUND");
  }
  const std::string model = call.substr(0, call.size() - std::string(kGenerateSuffix).size());
  const std::string key = request.header("x-goog-api-key");
  // Recorded before the key and the body are checked, so refused calls show up too. The key and
  // the Authorization header are kept only as true or false, the body as it came.
  Json seen = Json::object();
  seen["model"] = model;
  seen["contentType"] = request.header("Content-Type");
  seen["keyAccepted"] = !key.empty() && key == state.generativeAi.key;
  seen["authorization"] = !request.header("Authorization").empty();
  seen["body"] = request.body;
  state.generativeAi.requests.push_back(std::move(seen));
  // Each call adds one entry, so dropping the oldest one is enough to hold the list at 64.
  if (state.generativeAi.requests.size() > 64) {
    state.generativeAi.requests.erase(state.generativeAi.requests.begin());
  }
  // The test for an empty key comes first so that a call without a key is refused even when the
  // configured key is empty.
  if (key.empty() || key != state.generativeAi.key) {
    return serviceError(400, "API key not valid. Please pass a valid API key.", "INVALID_ARGUMENT");
  }
  if (!wellFormedTurn(request.body)) {
    return serviceError(400, "Invalid JSON payload received.", "INVALID_ARGUMENT");
  }
  if (!state.generativeAi.script.empty()) {
    // Copied, not referenced, because the erase below destroys the front element. Only calls that
    // passed the key and shape checks use up a step.
    const Json step = state.generativeAi.script.front();
    state.generativeAi.script.erase(state.generativeAi.script.begin());
    return scriptedAnswer(step);
  }
  return textReply(state.demoData ? "yes" : "no");
}

// An absent field and an empty one both give an empty string; callers that must tell them apart
// ask has_file themselves.
std::string multipartField(const httplib::Request& raw, const char* name) {
  return raw.has_file(name) ? raw.get_file_value(name).content : std::string();
}

// Looks only at the two bytes that open a JPEG and does not decode the picture. The casts matter
// where char is signed, as 0xFF would then compare as -1.
bool isJpeg(const std::string& bytes) {
  return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8;
}

// A URL the stand-in handed out for an identity document of a registration.
bool ownIdentityDocument(const DevState& state, const Json& url) {
  return url.is_string() && state.identityDocuments.count(url.get<std::string>()) != 0;
}

Reply verifyDocument(const Request& request, DevState& state) {
  const Json& body = request.body;
  // Logged before validation, so refused requests are recorded as well.
  state.identityRequests.push_back(Json{{"path", request.path}, {"body", body}});
  const Json front = body.value("frontImageUrl", Json());
  const Json back = body.value("backImageUrl", Json());
  if (!ownIdentityDocument(state, front)) {
    return fail(400, "frontImageUrl must be a document uploaded to this service");
  }
  // The back image is optional: absent or null passes, but a given value must be a known upload.
  if (!back.is_null() && !ownIdentityDocument(state, back)) {
    return fail(400, "backImageUrl must be a document uploaded to this service");
  }
  const DevState::IdentityScript& script = state.identityScript;
  if (script.documentStatus != 200) return fail(script.documentStatus, "Verification failed");
  // The outcome is filed under the front image's URL, and only the document flag is set, so a face
  // result already there stays. A scripted failure returned above leaves an earlier outcome
  // unchanged.
  state.identityOutcomes[front.get<std::string>()].documentVerified = script.documentVerified;
  return ok(Json{{"verified", script.documentVerified},
                 {"message", script.documentVerified ? "Document data matches"
                                                     : "Document data does not match"}});
}

Reply verifyFace(const Request& request, DevState& state) {
  if (!request.raw || !request.raw->is_multipart_form_data()) {
    return fail(400, "Expected a multipart form");
  }
  const httplib::Request& raw = *request.raw;
  Json fields = Json::array();
  // Only the field names are logged, not the uploaded bytes.
  for (const auto& [name, file] : raw.files) fields.push_back(name);
  state.identityRequests.push_back(
      Json{{"path", request.path},
           {"fields", fields},
           {"idImageUrl",
            raw.has_file("idImageUrl") ? Json(multipartField(raw, "idImageUrl")) : Json()}});
  if (!raw.has_file("selfie")) return fail(400, "selfie file is required");
  const std::string& selfie = raw.get_file_value("selfie").content;
  if (selfie.size() > kIdentityDocumentMaxBytes) return fail(413, "Selfie must be at most 10 MB");
  if (!isJpeg(selfie)) return fail(415, "selfie must be a JPEG picture");
  const Json idImage =
      raw.has_file("idImageUrl") ? Json(multipartField(raw, "idImageUrl")) : Json();
  if (!ownIdentityDocument(state, idImage)) {
    return fail(400, "idImageUrl must be a document uploaded to this service");
  }
  const DevState::IdentityScript& script = state.identityScript;
  if (script.faceStatus != 200) return fail(script.faceStatus, "Face verification failed");
  const Json& answer = script.faceReply;
  // Only the JSON boolean true counts as a match; a missing member, 1 or "true" does not.
  const bool match = answer.value("match", Json()) == Json(true);
  // The client must send the same URL here as `frontImageUrl` in the document check, because
  // identityVerified looks for both flags in one entry.
  state.identityOutcomes[idImage.get<std::string>()].faceMatched = match;
  // The scripted answer is passed on with `success` set to true even when the faces do not match:
  // it tells that the check ran, not how it ended.
  Json reply = answer;
  reply["success"] = true;
  return ok(std::move(reply));
}

}  // namespace

Reply uploadRegistrationDocument(const Request& request, DevState& state) {
  if (!request.raw || !request.raw->is_multipart_form_data()) {
    return fail(400, "Expected a multipart form");
  }
  const httplib::Request& raw = *request.raw;
  const std::string type = multipartField(raw, "documentType");
  if (std::find(std::begin(kRegistrationDocumentTypes), std::end(kRegistrationDocumentTypes),
                type) == std::end(kRegistrationDocumentTypes)) {
    // An unlisted type, or none at all, is answered as a request without a sign-in, before the
    // image is looked at.
    return fail(401, "Authentication required");
  }
  if (!raw.has_file("image")) return fail(400, "image file is required");
  const std::string& bytes = raw.get_file_value("image").content;
  if (bytes.empty()) return fail(400, "image file is empty");
  if (bytes.size() > kIdentityDocumentMaxBytes) return fail(413, "Image must be at most 10 MB");
  if (!isJpeg(bytes)) return fail(415, "image must be a JPEG picture");
  // Zero means that no upload answer is scripted. A scripted one comes after the checks above and
  // stores nothing, so no URL becomes known.
  if (state.identityScript.uploadStatus != 0) {
    Reply scripted;
    scripted.status = state.identityScript.uploadStatus;
    scripted.body = state.identityScript.uploadBody;
    return scripted;
  }
  // The 12 random bytes become 24 hex digits, so repeated uploads of one type get separate URLs.
  // The full URL is the key that ownIdentityDocument looks up later.
  const std::string url = state.origin + "/uploads/registration-documents/" + type + "-" +
                          crypto::toHex(crypto::randomBytes(12)) + ".jpg";
  state.identityDocuments[url] = bytes;
  return ok(
      Json{{"message", "Document uploaded"}, {"data", Json{{"url", url}, {"documentType", type}}}});
}

// Needs both checks to have succeeded for this front image; a value that is no string, or a URL
// without an outcome, counts as not verified.
bool identityVerified(const DevState& state, const Json& frontImageUrl) {
  if (!frontImageUrl.is_string()) return false;
  const auto outcome = state.identityOutcomes.find(frontImageUrl.get<std::string>());
  return outcome != state.identityOutcomes.end() && outcome->second.documentVerified &&
         outcome->second.faceMatched;
}

// The face check takes a multipart form, so it does not ask for a JSON body as the document check
// does.
void addIdentityCapture(Router& router) {
  const RouteOptions open{.access = Access::Public};
  const RouteOptions openJson{.access = Access::Public, .body = BodyRule::Required};
  router.post("/generative-ai/v1beta/models/:call", open, &generateContent);
  router.post("/api/verification/verify-document", openJson, &verifyDocument);
  router.post("/api/verification/verify-face", open, &verifyFace);
}

}  // namespace tellumo::devserver::endpoints
