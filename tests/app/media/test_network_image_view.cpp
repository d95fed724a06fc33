// Pictures from outside: candidates tried in order over loopback, in-place data URIs, the
// fallback view, the memory cache, the allocation limit, no credentials on the way out, and the
// stored token as requests carry it.
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include "support/test_main.h"

#include "config/api_config.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "shared/services/stored_token.h"
#include "shared/utils/base64_image.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_progress_ring.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

QByteArray mediaPng(int side, QColor color = Qt::darkGreen) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

const char* const kMediaAvatar = "/uploads/profile-images/profile-demo-seller.png";

}  // namespace

class TestNetworkImageView final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void candidatesAreTriedInOrder();
  void nothingToLoadOrNothingLoadsShowsTheFallback();
  void bytesAndDataUris();
  void memoryCacheAnswersTheSameUrl();
  void allocationLimitRefusesHugePictures();
  void storedTokenGoesOnlyWhenThereIsOne();
  void encodedPartsOfDataUris();

 private:
  std::vector<devserver::RecordedRequest> requestsTo(const std::string& path);

  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<FakePluginHost> _plugins;
  std::unique_ptr<DevServerFixture> _server;
  std::unique_ptr<TestConfig> _config;
};

void TestNetworkImageView::init() {
  // A stand-in on loopback, an empty cache and a signed-in session whose token must never leave.
  _prefs = std::make_unique<QTemporaryDir>();
  PreferenceStore::setDirectoryForTesting(_prefs->path());
  _plugins = std::make_unique<FakePluginHost>();
  _server = std::make_unique<DevServerFixture>();
  _config = std::make_unique<TestConfig>(_server->baseUrl());
  ApiConfig::setBaseUrlForTesting(_server->baseUrl());
  _plugins->secureStorage()["auth_token"] =
      QString::fromStdString(_server->issueToken("demo.seller"));
  QVERIFY(waitForTask(AppSettings::instance().loadUserData()));
  NetworkImageView::clearCache();
  NetworkImageView::setAllocationLimitMbForTesting(0);
  _server->server().clearRecordedRequests();
}

void TestNetworkImageView::cleanup() {
  NetworkImageView::setAllocationLimitMbForTesting(0);
  ApiConfig::resetForTesting();
  _config.reset();
  _server.reset();
  _plugins.reset();
  PreferenceStore::setDirectoryForTesting({});
}

std::vector<devserver::RecordedRequest> TestNetworkImageView::requestsTo(const std::string& path) {
  std::vector<devserver::RecordedRequest> out;
  for (auto& record : _server->server().recordedRequests()) {
    if (record.path == path) out.push_back(record);
  }
  return out;
}

void TestNetworkImageView::candidatesAreTriedInOrder() {
  NetworkImageView view({.circle = true});
  view.resize(34, 34);
  view.show();
  const QString missing = _server->baseUrl() + QStringLiteral("/uploads/nobody.png");
  const QString avatar = _server->baseUrl() + QString::fromLatin1(kMediaAvatar);
  view.setCandidates({QStringLiteral("file:///etc/hostname"), missing, avatar});
  QCOMPARE(view.state(), NetworkImageView::State::Loading);
  QVERIFY(view.ring()->isVisible());
  QTRY_COMPARE(view.state(), NetworkImageView::State::Loaded);
  QCOMPARE(view.source(), avatar);
  QCOMPARE(view.image().size(), QSize(96, 96));
  QVERIFY(!view.ring()->isVisible());
  // In order, each once, none with the session's token; the file was never read.
  const auto records = _server->server().recordedRequests();
  QCOMPARE(records.size(), std::size_t(2));
  QCOMPARE(records[0].path, std::string("/uploads/nobody.png"));
  QCOMPARE(records[1].path, std::string(kMediaAvatar));
  for (const auto& record : records) QVERIFY(!record.authorization);
  // The picture is clipped to the circle: the corner stays empty.
  QImage painted(view.size(), QImage::Format_ARGB32_Premultiplied);
  painted.fill(Qt::transparent);
  view.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
  QCOMPARE(painted.pixelColor(0, 0).alpha(), 0);
  QVERIFY(painted.pixelColor(17, 17).alpha() > 200);
}

void TestNetworkImageView::nothingToLoadOrNothingLoadsShowsTheFallback() {
  NetworkImageView view;
  auto* fallback = new QLabel(QStringLiteral("B"));
  view.setFallback(fallback);
  view.resize(48, 48);
  view.show();
  QVERIFY(fallback->isVisible());
  QCOMPARE(view.state(), NetworkImageView::State::Empty);
  view.setCandidates({QStringLiteral("  "), QString()});
  QCOMPARE(view.state(), NetworkImageView::State::Empty);

  QSignalSpy changed(&view, &NetworkImageView::stateChanged);
  view.setCandidates({_server->baseUrl() + QStringLiteral("/uploads/nobody.png"),
                      QStringLiteral("http://127.0.0.1:9/nothing.png")});
  QVERIFY(!fallback->isVisible());
  QTRY_COMPARE(view.state(), NetworkImageView::State::Failed);
  QVERIFY(fallback->isVisible());
  QCOMPARE(changed.count(), 2);  // loading, failed
  QCOMPARE(fallback->geometry(), view.rect());
}

void TestNetworkImageView::bytesAndDataUris() {
  NetworkImageView view;
  view.setFallback(new QWidget());
  view.setImageBytes(mediaPng(8));
  QCOMPARE(view.state(), NetworkImageView::State::Loaded);
  view.setImageBytes(QByteArray("GIF89a, but only the start"));
  QCOMPARE(view.state(), NetworkImageView::State::Failed);

  const QString uri =
      QStringLiteral("data:image/png;base64,") + QString::fromLatin1(mediaPng(4).toBase64());
  view.setCandidates({QStringLiteral("data:image/png;base64,@@@@"), uri});
  QTRY_COMPARE(view.state(), NetworkImageView::State::Loaded);
  QCOMPARE(view.image().size(), QSize(4, 4));
  QVERIFY(_server->server().recordedRequests().empty());
}

void TestNetworkImageView::memoryCacheAnswersTheSameUrl() {
  const QString avatar = _server->baseUrl() + QString::fromLatin1(kMediaAvatar);
  NetworkImageView first;
  first.setUrl(avatar);
  QTRY_COMPARE(first.state(), NetworkImageView::State::Loaded);
  NetworkImageView second;
  second.setUrl(avatar);
  // At once, without a second download.
  QCOMPARE(second.state(), NetworkImageView::State::Loaded);
  QCOMPARE(requestsTo(kMediaAvatar).size(), std::size_t(1));
  NetworkImageView::clearCache();
  NetworkImageView third;
  third.setUrl(avatar);
  QTRY_COMPARE(third.state(), NetworkImageView::State::Loaded);
  QCOMPARE(requestsTo(kMediaAvatar).size(), std::size_t(2));
}

void TestNetworkImageView::allocationLimitRefusesHugePictures() {
  // 1000 x 1000 at four bytes a pixel needs about 4 MB.
  const QByteArray large = mediaPng(1000);
  QVERIFY(large.size() < 64 * 1024);
  QVERIFY(!NetworkImageView::decode(large).isNull());
  NetworkImageView::setAllocationLimitMbForTesting(1);
  QVERIFY(NetworkImageView::decode(large).isNull());
  QVERIFY(!NetworkImageView::decode(mediaPng(100)).isNull());
  NetworkImageView view;
  view.setImageBytes(large);
  QCOMPARE(view.state(), NetworkImageView::State::Failed);
}

void TestNetworkImageView::storedTokenGoesOnlyWhenThereIsOne() {
  const std::optional<QString> token = waitForTask(StoredToken::read()).value_or(std::nullopt);
  QCOMPARE(token.value_or(QString()), _plugins->secureStorage()["auth_token"]);

  // Over a real request: the stored token, an empty one, none.
  for (const std::optional<QString>& stored :
       {token, std::optional<QString>(QString()), std::optional<QString>()}) {
    ApiRequest request;
    request.path = QStringLiteral("/api/business/followers");
    StoredToken::apply(request, stored);
    const std::optional<ApiResponse> reply = waitForTask(ApiClient::send(std::move(request)));
    QVERIFY(reply);
    const bool sent = stored && !stored->isEmpty();
    QCOMPARE(reply->status, sent ? 200 : 401);
    QCOMPARE(reply->signedIn, sent);
    QCOMPARE(requestsTo("/api/business/followers").back().authorization, sent);
  }

  QVERIFY(waitForTask(StoredToken::remove()).value_or(false));
  QVERIFY(!_plugins->secureStorage().count("auth_token"));
  const std::optional<std::optional<QString>> after = waitForTask(StoredToken::read());
  QVERIFY(after && !after->has_value());
}

void TestNetworkImageView::encodedPartsOfDataUris() {
  QCOMPARE(base64_image::afterLastComma(u"data:image/png;base64,AAAA").toString(),
           QStringLiteral("AAAA"));
  QCOMPARE(base64_image::afterLastComma(u"a,b,c").toString(), QStringLiteral("c"));
  QCOMPARE(base64_image::afterLastComma(u"AAAA").toString(), QStringLiteral("AAAA"));
  QCOMPARE(base64_image::betweenFirstAndSecondComma(u"a,b,c").toString(), QStringLiteral("b"));
  QCOMPARE(base64_image::betweenFirstAndSecondComma(u"a,b").toString(), QStringLiteral("b"));
  QCOMPARE(base64_image::decodeStrict(u"AAAA"), std::optional<QByteArray>(QByteArray(3, '\0')));
  QVERIFY(!base64_image::decodeStrict(u""));
  QVERIFY(!base64_image::decodeStrict(u"AA AA"));
}

TELLUMO_TEST_MAIN(TestNetworkImageView)
#include "test_network_image_view.moc"
