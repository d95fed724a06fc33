#pragma once

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "modules/movexa/pages/movexa_messages_page/chat_attachment_rules.h"

class QLabel;
class QNetworkReply;

namespace tellumo::app {

// Tries image candidates one after another on the credential-free manager, with the image
// headers, until one gives a picture; decoded under the allocation limit.
class CandidateImageLoader final : public QObject {
  Q_OBJECT
 public:
  CandidateImageLoader(QStringList candidates, QObject* parent);
  void start();
  [[nodiscard]] int index() const { return _index; }
  [[nodiscard]] const QStringList& candidates() const { return _candidates; }

 signals:
  void progress(qint64 received, qint64 total);
  void loaded(const QImage& image, const QString& source);
  // The last candidate failed too.
  void failed(tellumo::app::chat_attachments::ImageFailure failure);

 private:
  void tryCandidate();
  void onFinished();
  QStringList _candidates;
  int _index = 0;
  QPointer<QNetworkReply> _reply;
};

// An image message's content: the picture (cover, at most 240 x 240), its loading progress, or
// why it is not there. A tap hands the whole candidate list on.
class ChatImageBubble final : public QWidget {
  Q_OBJECT
 public:
  enum class State { NoAddress, Loading, Loaded, Failed };
  ChatImageBubble(QStringList candidates, bool isMine, bool isLight,
                  std::function<void(QStringList)> onOpen, QWidget* parent = nullptr);
  [[nodiscard]] State state() const { return _state; }
  [[nodiscard]] const QStringList& candidates() const { return _candidates; }
  // The candidate the picture came from.
  [[nodiscard]] QString source() const { return _source; }
  [[nodiscard]] QString statusText() const;
  [[nodiscard]] QString detailText() const;
  [[nodiscard]] QSize sizeHint() const override { return {240, 240}; }
  void open();

 signals:
  void stateChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setState(State state);
  void place();
  QStringList _candidates;
  bool _isMine;
  bool _isLight;
  std::function<void(QStringList)> _onOpen;
  State _state = State::NoAddress;
  QImage _image;
  QString _source;
  QLabel* _status = nullptr;
  QLabel* _detail = nullptr;
  QWidget* _spinner = nullptr;
};

// A PDF message's content: badge, file name, "Tap to open PDF" and a chevron; a tap opens the
// address when there is one.
class ChatPdfRow final : public QWidget {
  Q_OBJECT
 public:
  ChatPdfRow(const QString& fileName, std::optional<QString> url, const QColor& foreground,
             std::function<void(QString)> onOpen, QWidget* parent = nullptr);
  [[nodiscard]] QString fileName() const { return _fileName; }
  [[nodiscard]] const std::optional<QString>& url() const { return _url; }
  void open();

 private:
  QString _fileName;
  std::optional<QString> _url;
  std::function<void(QString)> _onOpen;
};

// The full-window viewer: the picture on black, zoom 0.5 to 4 with the wheel and panning by
// dragging, and the close and download buttons at the top.
class ChatImageViewer final : public QWidget {
  Q_OBJECT
 public:
  // Close shuts the sheet the viewer sits in.
  ChatImageViewer(QStringList candidates, std::function<void(QStringList)> onDownload,
                  QWidget* parent = nullptr);
  [[nodiscard]] const QStringList& candidates() const { return _candidates; }
  [[nodiscard]] bool hasPicture() const { return !_image.isNull(); }
  [[nodiscard]] bool failed() const { return _failed; }
  [[nodiscard]] double scale() const { return _scale; }
  void setScale(double scale);
  void download();
  void close();

 signals:
  void pictureChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QStringList _candidates;
  std::function<void(QStringList)> _onDownload;
  QImage _image;
  bool _failed = false;
  double _scale = 1;
  QPointF _offset;
  QPointF _dragFrom;
  QWidget* _bar = nullptr;
  QWidget* _spinner = nullptr;
};

}  // namespace tellumo::app
