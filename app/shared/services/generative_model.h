#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The generative-AI service's generateContent call: one user turn of a text and one JPEG
// picture, answered with the first candidate's text. Sent through the network manager that
// carries no credential of ours; the key goes in its own header and into no log line.
struct GenerativeModelConfig {
  QString baseUrl;
  QString model;
  QString apiKey;
  int maxOutputTokens = 10;
  double temperature = 0;

  static constexpr const char* kDefaultModel = "gemini-2.5-flash-lite";
  // The settings generative_ai_url, generative_ai_model (the default when empty) and
  // generative_ai_key.
  [[nodiscard]] static GenerativeModelConfig fromSettings();
};

struct GenerationResult {
  QString text;  // the text parts of the first candidate, joined
  QString error;
  bool timedOut = false;
  [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

class GenerativeModel final {
 public:
  explicit GenerativeModel(GenerativeModelConfig config);

  [[nodiscard]] const GenerativeModelConfig& config() const { return _config; }
  // <base>/v1beta/models/<model>:generateContent, the model name percent-encoded.
  [[nodiscard]] QUrl endpoint() const;

  [[nodiscard]] Json requestBody(const QString& prompt, const QByteArray& jpeg) const;
  // A reply as the service sends it: an error object, a blocked prompt, a candidate stopped
  // for safety or recitation and any status of 500 or more are failures.
  [[nodiscard]] static GenerationResult readReply(int status, const QByteArray& body);

  // Gives up after `timeoutMs` (the reply is aborted and its answer never read).
  [[nodiscard]] QCoro::Task<GenerationResult> generateContent(QString prompt, QByteArray jpeg,
                                                              int timeoutMs) const;

 private:
  GenerativeModelConfig _config;
};

}  // namespace tellumo::app
