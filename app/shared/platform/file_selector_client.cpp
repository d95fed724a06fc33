/*
 * Asks the file selector plug-in for paths to open, save to or browse. The public methods turn
 * their options into JSON and hand it, with a copy of the channel, to a free coroutine. All
 * requests pass through call(), which logs a failure and returns a null value, so callers see a
 * failed request as no path or an empty list.
 */
#include "shared/platform/file_selector_client.h"

#include <QtDebug>

#include "tellumo/plugins/channel_names.h"

namespace tellumo::app {

namespace {

Json textList(const QStringList& texts) {
  // Starting from an explicit array makes an empty list go out as [] and not as null.
  Json list = Json::array();
  for (const QString& text : texts) list.push_back(text.toStdString());
  return list;
}

Json typeGroups(const QList<FileTypeGroup>& groups) {
  Json list = Json::array();
  for (const FileTypeGroup& group : groups) {
    // One group becomes, for instance, label Images with extensions [png] and mimeTypes []; empty
    // members are kept here, unlike those passed through putText().
    list.push_back({{"label", group.label.toStdString()},
                    {"extensions", textList(group.extensions)},
                    {"mimeTypes", textList(group.mimeTypes)}});
  }
  return list;
}

// Optional members are left out rather than sent empty.
void putText(Json& arguments, const char* key, const QString& value) {
  if (!value.isEmpty()) arguments[key] = value.toStdString();
}

Json openArguments(const OpenFileOptions& options) {
  Json arguments = {{"acceptedTypeGroups", typeGroups(options.acceptedTypeGroups)}};
  putText(arguments, "initialDirectory", options.initialDirectory);
  putText(arguments, "confirmButtonText", options.confirmButtonText);
  return arguments;
}

// Free coroutines with their arguments by value: the client object may be a
// temporary that is gone before the answer arrives.
QCoro::Task<Json> call(ChannelClient channel, std::string method, Json arguments) {
  // The method name is copied, not moved, since the warning below still needs it.
  const MethodResponse response = co_await channel.invoke(method, std::move(arguments));
  if (!response.ok()) {
    qWarning().noquote() << "[file_selector]" << QString::fromStdString(method)
                         << "failed:" << QString::fromStdString(response.code)
                         << QString::fromStdString(response.message);
    co_return Json();
  }
  co_return response.result;
}

QCoro::Task<std::optional<QString>> callForPath(ChannelClient channel, std::string method,
                                                Json arguments) {
  const Json result = co_await call(std::move(channel), std::move(method), std::move(arguments));
  // Whatever is not text, including the null from a failed call, gives no value. An empty text
  // would still count as a value.
  if (!result.is_string()) co_return std::nullopt;
  co_return QString::fromStdString(result.get<std::string>());
}

QCoro::Task<QStringList> callForPaths(ChannelClient channel, Json arguments) {
  const Json result = co_await call(std::move(channel), "openFiles", std::move(arguments));
  QStringList paths;
  if (!result.is_array()) co_return paths;
  for (const Json& item : result) {
    // Items that are not text are skipped, so an answer of /a, 3, /b gives two paths.
    if (item.is_string()) paths.append(QString::fromStdString(item.get<std::string>()));
  }
  co_return paths;
}

}  // namespace

FileSelector::FileSelector() : _channel(plugins::kFileSelectorChannel) {}

QCoro::Task<std::optional<QString>> FileSelector::openFile(OpenFileOptions options) const {
  // This is no coroutine itself: the options are fully converted before it returns, so the task
  // refers neither to them nor to this object.
  return callForPath(_channel, "openFile", openArguments(options));
}

QCoro::Task<QStringList> FileSelector::openFiles(OpenFileOptions options) const {
  return callForPaths(_channel, openArguments(options));
}

QCoro::Task<std::optional<QString>> FileSelector::getSavePath(SaveFileOptions options) const {
  Json arguments = {{"acceptedTypeGroups", typeGroups(options.acceptedTypeGroups)}};
  putText(arguments, "suggestedName", options.suggestedName);
  putText(arguments, "initialDirectory", options.initialDirectory);
  return callForPath(_channel, "getSavePath", std::move(arguments));
}

QCoro::Task<std::optional<QString>> FileSelector::getDirectoryPath(QString initialDirectory) const {
  // Begins as an object, so without a directory the plug-in receives {} and not null.
  Json arguments = Json::object();
  putText(arguments, "initialDirectory", initialDirectory);
  return callForPath(_channel, "getDirectoryPath", std::move(arguments));
}

}  // namespace tellumo::app
