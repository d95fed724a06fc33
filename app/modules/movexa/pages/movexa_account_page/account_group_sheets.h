#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/movexa/pages/movexa_account_page/account_group_rules.h"
#include "tellumo/engine/json.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tellumo::app {

struct ApiResponse;
class AppLocalizations;
class IncrementalRows;
class MovexaAccountPage;
class NetworkImageView;
class QuillonButton;
class QuillonTextField;

// The four group sheets of the Account tab. Each keeps a guarded pointer to the page: it reads
// the page's group list and account map and starts its group load; a sheet that outlives the
// page still closes cleanly.

// The foot of the create and join sheets: the hint under the code, the main button (whose look
// the sheet sets) and the secondary Cancel, which closes the sheet with no result. The buttons
// are named `<name>_button` and `<name>_cancel`; the main one is returned.
QuillonButton* addGroupSheetFoot(QVBoxLayout* column, QWidget* sheet, const QString& hint,
                                 const QString& cancelLabel, bool light, const QString& name);
// Whether the driver may found or join a group now: one group at a time, which is said on
// `sheet` when the page already lists one.
[[nodiscard]] bool groupSheetMayAddGroup(QWidget* sheet, const MovexaAccountPage* page,
                                         const AppLocalizations& t);

// A group's messages: loaded once on opening, own sends shown at once. Only the newest rows
// are built, older ones as the driver scrolls up.
class GroupChatSheet final : public QWidget {
  Q_OBJECT
 public:
  GroupChatSheet(MovexaAccountPage* page, Json group, bool light);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] const Json& entries() const { return _entries; }
  [[nodiscard]] bool isLoadingMessages() const { return _loading; }
  QCoro::Task<void> loadMessages();
  // The list from the backend's reply to the messages request (an error leaves it empty).
  void applyMessagesReply(const ApiResponse& reply);
  // Sends the field's text; blank text does nothing.
  QCoro::Task<void> sendMessage();
  // Sends `entry` (an own entry already in the list) again after a failed send.
  QCoro::Task<void> resend(int index);

 private:
  QCoro::Task<void> deliver(int index);
  void applyMessagesReply(const ApiResponse& reply, const Json& own, const QString& fallback);
  void clearBody();
  void rebuildBody();
  // Adds the row of a new entry at the end; the row above follows if its run changed.
  void appendRow(int index);
  // Builds the row of `index` again in its place, if it is built.
  void refreshRow(int index);
  [[nodiscard]] QWidget* buildRow(int index);
  void scrollToEnd(int delayMs, int durationMs);
  [[nodiscard]] Json ownId() const;

  QPointer<MovexaAccountPage> _page;
  Json _group;
  bool _light;
  QString _groupId;
  Json _entries = Json::array();
  bool _loading = true;
  QVBoxLayout* _bodyLayout = nullptr;
  QWidget* _body = nullptr;
  QScrollArea* _scroll = nullptr;
  QVBoxLayout* _rows = nullptr;
  QPointer<IncrementalRows> _rowsBuilder;
  // The built row of each entry, null while not built.
  std::vector<QWidget*> _rowWidgets;
  std::vector<account::ChatRowShape> _shapes;
  QDateTime _now;
  int _bubbleMax = 0;
  QuillonTextField* _field = nullptr;
};

// Founding a group: name, picture, a checked join code.
class CreateGroupSheet final : public QWidget {
  Q_OBJECT
 public:
  CreateGroupSheet(MovexaAccountPage* page, bool light);
  [[nodiscard]] QSize sizeHint() const override;
  QCoro::Task<void> _generateRandomCode();
  QCoro::Task<void> _pickGroupImage();
  QCoro::Task<void> _uploadGroupImageToServer(QString file);
  QCoro::Task<void> _createGroup();
  [[nodiscard]] QString code() const { return _code; }
  [[nodiscard]] bool isGenerating() const { return _generating; }
  [[nodiscard]] bool isUploading() const { return _uploading; }
  [[nodiscard]] std::optional<QString> uploadedPicture() const { return _uploadedPicture; }
  // The code drawer; tests set a scripted one (nullptr: eight random digits).
  static void setCodeSourceForTesting(std::function<QString()> source);

 private:
  void refresh();
  void refreshTile();

  QPointer<MovexaAccountPage> _page;
  bool _light;
  QString _code;
  std::optional<QString> _uploadedPicture;
  QString _pickedPicture;
  bool _generating = false;
  bool _uploading = false;
  QuillonTextField* _name = nullptr;
  QLabel* _codeText = nullptr;
  QWidget* _codeButtonBox = nullptr;
  QWidget* _tileBox = nullptr;
  QuillonButton* _create = nullptr;
};

// Joining a group with its eight-character code.
class JoinGroupSheet final : public QWidget {
  Q_OBJECT
 public:
  JoinGroupSheet(MovexaAccountPage* page, bool light);
  [[nodiscard]] QSize sizeHint() const override;
  QCoro::Task<void> _joinGroup();

 private:
  void refresh();

  QPointer<MovexaAccountPage> _page;
  bool _light;
  QuillonTextField* _code = nullptr;
  QuillonButton* _join = nullptr;
};

// One group in detail: its code, members and the actions on it.
class GroupSettingsSheet final : public QWidget {
  Q_OBJECT
 public:
  GroupSettingsSheet(MovexaAccountPage* page, Json group, bool light);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] bool isBusy() const { return _busy; }
  QCoro::Task<void> _showTransferHostModal();
  QCoro::Task<void> _transferHost(QString userId, QString name);
  QCoro::Task<void> _showLeaveConfirmation();
  QCoro::Task<void> _leaveGroup();
  QCoro::Task<void> _showDeleteGroupConfirmation();
  QCoro::Task<void> _deleteGroup();

 private:
  struct Outcome {
    QString success;
    QString successTitle;
    QString failure;
    QString failureTitle;
  };
  QCoro::Task<void> runRequest(QByteArray method, QString path, Json body, Outcome outcome);
  void rebuild();
  [[nodiscard]] QString ownId() const;
  [[nodiscard]] bool isHost() const;

  QPointer<MovexaAccountPage> _page;
  Json _group;
  bool _light;
  Json _members;
  bool _busy = false;
  QVBoxLayout* _layout = nullptr;
  QWidget* _content = nullptr;
};

}  // namespace tellumo::app
