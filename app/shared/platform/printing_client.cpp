/*
 * Passes PDF documents or paths to the printing service and translates its replies into result
 * values. Each public method builds its arguments and hands them, with a copy of the channel, to a
 * free coroutine that awaits the answer. The reply type matters: printing and opening expect a
 * boolean, sharing a path as text.
 */
#include "shared/platform/printing_client.h"

#include "tellumo/plugins/channel_names.h"

namespace tellumo::app {

namespace {

// JSON text cannot hold raw bytes, so the document travels as Base64: every 3 bytes become 4
// characters.
Json pdfArguments(const QString& name, const QByteArray& pdf) {
  return {{"name", name.toStdString()}, {"bytes", pdf.toBase64().toStdString()}};
}

// Free coroutines with their arguments by value: the client object may be a
// temporary that is gone before the answer arrives.
QCoro::Task<PrintingInfo> askInfo(ChannelClient channel) {
  const MethodResponse response = co_await channel.invoke("info");
  PrintingInfo info;
  if (!response.ok() || !response.result.is_object()) co_return info;
  // A missing or non-boolean member reads as false, so a capability counts only when the service
  // states it.
  const auto flag = [&](const char* key) {
    const auto it = response.result.find(key);
    return it != response.result.end() && it->is_boolean() && it->get<bool>();
  };
  info.canPrint = flag("canPrint");
  info.canShare = flag("canShare");
  co_return info;
}

QCoro::Task<PrintResult> askPrint(ChannelClient channel, Json arguments) {
  const MethodResponse response = co_await channel.invoke("printPdf", std::move(arguments));
  PrintResult result;
  // The status keeps its default, Failed, on both error returns; only a boolean reply changes it.
  if (!response.ok()) {
    result.errorCode = response.code;
    result.errorMessage = QString::fromStdString(response.message);
    co_return result;
  }
  if (!response.result.is_boolean()) {
    result.errorCode = "bad-reply";
    co_return result;
  }
  // False means the user cancelled, which is no error, so the error code stays empty.
  result.status =
      response.result.get<bool>() ? PrintResult::Status::Printed : PrintResult::Status::Cancelled;
  co_return result;
}

QCoro::Task<ShareResult> askShare(ChannelClient channel, Json arguments) {
  const MethodResponse response = co_await channel.invoke("sharePdf", std::move(arguments));
  ShareResult result;
  if (!response.ok()) {
    result.errorCode = response.code;
    result.errorMessage = QString::fromStdString(response.message);
  } else if (!response.result.is_string()) {
    result.errorCode = "bad-reply";
  } else {
    result.path = QString::fromStdString(response.result.get<std::string>());
  }
  co_return result;
}

QCoro::Task<std::string> askOpen(ChannelClient channel, Json arguments) {
  const MethodResponse response = co_await channel.invoke("openPdf", std::move(arguments));
  // An empty string means success to the caller, so a failure without a code has to be given one.
  if (!response.ok()) co_return response.code.empty() ? std::string("failed") : response.code;
  // The channel answers false when the file is fine but no application took it.
  if (!response.result.is_boolean() || !response.result.get<bool>()) co_return std::string("no-application");
  co_return std::string();
}

}  // namespace

Printing::Printing() : _channel(plugins::kPrintingChannel) {}

QCoro::Task<PrintingInfo> Printing::info() const { return askInfo(_channel); }

// Not a coroutine itself: the referenced name and bytes are encoded before the wait begins, so the
// caller need not keep them alive.
QCoro::Task<PrintResult> Printing::printPdf(const QString& name, const QByteArray& pdf) const {
  return askPrint(_channel, pdfArguments(name, pdf));
}

QCoro::Task<ShareResult> Printing::sharePdf(const QString& name, const QByteArray& pdf) const {
  return askShare(_channel, pdfArguments(name, pdf));
}

QCoro::Task<std::string> Printing::openPdf(const QString& path) const {
  return askOpen(_channel, Json{{"path", path.toStdString()}});
}

}  // namespace tellumo::app
