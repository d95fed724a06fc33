/*
 * Puts a prompt and a JPEG to a generative-AI service over HTTP and boils the reply down to a
 * text, an error or a timeout. generateContent drives the exchange: it checks the address, posts
 * the JSON body under a total time limit and hands the status and the bytes received to readReply.
 * That method needs no network and tests for failures from the broadest to the narrowest before it
 * gathers the text. Problems come back inside the result rather than as exceptions raised here.
 */
#include "shared/services/generative_model.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

#include <qcoro/qcoronetworkreply.h>

#include "config/app_config.h"
#include "shared/services/api_client.h"
#include "shared/services/network_access.h"

namespace tellumo::app {

namespace {

// A yes-or-no answer of ten tokens needs little; anything far beyond is no answer of the service.
constexpr qint64 kMaxGenerationReplyBytes = 1024 * 1024;

// Empty means no failure: a missing reason or one not named here, such as "STOP" or "MAX_TOKENS",
// lets readReply go on to the text.
QString finishFailure(const Json& candidate) {
  const auto reason = candidate.find("finishReason");
  if (reason == candidate.end() || !reason->is_string()) return {};
  const std::string text = reason->get<std::string>();
  if (text == "SAFETY" || text == "RECITATION" || text == "BLOCKLIST" ||
      text == "PROHIBITED_CONTENT" || text == "SPII") {
    return QStringLiteral("The answer was stopped (") + QString::fromStdString(text) + ')';
  }
  return {};
}

}  // namespace

GenerativeModelConfig GenerativeModelConfig::fromSettings() {
  const AppConfig& settings = AppConfig::current();
  GenerativeModelConfig config;
  config.baseUrl = settings.generativeAiUrl;
  // A model name that is blank after trimming falls back to the default, so the endpoint does not
  // end up with an empty path segment.
  config.model = settings.generativeAiModel.trimmed().isEmpty()
                     ? QString::fromLatin1(kDefaultModel)
                     : settings.generativeAiModel.trimmed();
  config.apiKey = settings.generativeAiKey;
  return config;
}

GenerativeModel::GenerativeModel(GenerativeModelConfig config) : _config(std::move(config)) {}

// Trailing slashes are cut so that the joined path has exactly one, and the model name is
// percent-encoded to stay a single segment: "a/b" becomes "a%2Fb". Strict parsing makes a
// malformed address an invalid URL, which generateContent reports.
QUrl GenerativeModel::endpoint() const {
  QString base = _config.baseUrl;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  const QString model = QString::fromLatin1(QUrl::toPercentEncoding(_config.model));
  return QUrl(base + QStringLiteral("/v1beta/models/") + model + QStringLiteral(":generateContent"),
              QUrl::StrictMode);
}

Json GenerativeModel::requestBody(const QString& prompt, const QByteArray& jpeg) const {
  Json text = Json::object();
  text["text"] = prompt.toStdString();
  Json inline_ = Json::object();
  inline_["mimeType"] = "image/jpeg";
  inline_["data"] = jpeg.toBase64().toStdString();
  Json image = Json::object();
  image["inlineData"] = std::move(inline_);
  Json turn = Json::object();
  turn["role"] = "user";
  // Question and picture are two parts of the same user turn, so the model reads them together.
  turn["parts"] = Json::array({std::move(text), std::move(image)});
  Json generation = Json::object();
  generation["maxOutputTokens"] = _config.maxOutputTokens;
  generation["temperature"] = _config.temperature;
  Json body = Json::object();
  body["contents"] = Json::array({std::move(turn)});
  body["generationConfig"] = std::move(generation);
  return body;
}

GenerationResult GenerativeModel::readReply(int status, const QByteArray& body) {
  GenerationResult result;
  const Json reply = parseJsonValue(std::string_view(body.constData(), std::size_t(body.size())));
  // An error object is looked at before the status, because its message says more than the number
  // and because it counts as a failure even with status 200. Without a text message the status
  // stands in for it: "The service refused: 400".
  if (reply.is_object()) {
    const auto error = reply.find("error");
    if (error != reply.end() && error->is_object()) {
      const auto message = error->find("message");
      result.error = QStringLiteral("The service refused: ") +
                     (message != error->end() && message->is_string()
                          ? QString::fromStdString(message->get<std::string>())
                          : QString::number(status));
      return result;
    }
  }
  if (status < 200 || status >= 300) {
    result.error = QStringLiteral("The service answered ") + QString::number(status);
    return result;
  }
  if (!reply.is_object()) {
    result.error = QStringLiteral("The answer is not a JSON object");
    return result;
  }
  const auto feedback = reply.find("promptFeedback");
  if (feedback != reply.end() && feedback->is_object()) {
    const auto blocked = feedback->find("blockReason");
    if (blocked != feedback->end() && blocked->is_string()) {
      result.error = QStringLiteral("The prompt was blocked (") +
                     QString::fromStdString(blocked->get<std::string>()) + ')';
      return result;
    }
  }
  const auto candidates = reply.find("candidates");
  // From here on a missing or oddly shaped member is no error: the result keeps its empty text,
  // which the document detector takes as a no.
  if (candidates == reply.end() || !candidates->is_array() || candidates->empty()) return result;
  const Json& first = candidates->front();
  if (!first.is_object()) return result;
  result.error = finishFailure(first);
  if (!result.ok()) return result;
  const auto content = first.find("content");
  if (content == first.end() || !content->is_object()) return result;
  const auto parts = content->find("parts");
  if (parts == content->end() || !parts->is_array()) return result;
  // The text may be spread over several parts and is joined in order, so "ye" and "s" give "yes".
  // Parts without text are passed over.
  for (const Json& part : *parts) {
    if (!part.is_object()) continue;
    const auto text = part.find("text");
    if (text != part.end() && text->is_string()) {
      result.text += QString::fromStdString(text->get<std::string>());
    }
  }
  return result;
}

QCoro::Task<GenerationResult> GenerativeModel::generateContent(QString prompt, QByteArray jpeg,
                                                               int timeoutMs) const {
  const QUrl url = endpoint();
  // An empty base address fails here too, since the remaining path has no scheme.
  if (!url.isValid() ||
      (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
    co_return GenerationResult{{}, QStringLiteral("The service address is not valid"), false};
  }
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  request.setRawHeader("x-goog-api-key", _config.apiKey.toUtf8());
  request.setRawHeader("User-Agent", ApiClient::userAgent());
  // The key must not follow a redirect to another host.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  const Json body = requestBody(prompt, jpeg);
  // Held by a guarded pointer because the reply may be destroyed during the wait; it is tested
  // again before it is used afterwards.
  QPointer<QNetworkReply> reply =
      publicNetwork().post(request, QByteArray::fromStdString(body.dump()));
  // Tells our own abort from other network errors, since an aborted reply finishes like a failed
  // one and would otherwise be reported by its error string.
  auto timedOut = std::make_shared<bool>(false);
  // A total wait: Qt's transfer time-out only counts silence.
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, reply.data(), [reply, timedOut] {
    *timedOut = true;
    // abort() makes the reply finish, which wakes the coroutine waiting on it.
    if (reply) reply->abort();
  });
  timer.start(timeoutMs);
  QNetworkReply* awaited = reply.data();
  co_await awaited;
  timer.stop();
  if (!reply) co_return GenerationResult{{}, QStringLiteral("The reply went away"), false};
  // The deletion happens only when control returns to the event loop, so the reply can still be
  // read below. Do not put a co_await between this line and the last read.
  reply->deleteLater();
  if (*timedOut) co_return GenerationResult{{}, QStringLiteral("Gemini timeout"), true};
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // No status means that no HTTP answer came, as with a failed connection. An answer such as 404
  // or an unfollowed 302 has one and is judged by readReply.
  if (!status.isValid()) co_return GenerationResult{{}, reply->errorString(), false};
  const QByteArray answer = reply->read(kMaxGenerationReplyBytes);
  co_return readReply(status.toInt(), answer);
}

}  // namespace tellumo::app
