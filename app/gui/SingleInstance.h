#pragma once
// One running copy of the program per user. The first copy holds a lock file and listens on a
// local socket, both named after the user in the user's runtime folder; a later copy finds the
// lock taken and asks the first, through the socket, to bring its main window forward. A lock
// left by a copy that crashed is taken over, since its process is gone.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace vantrel::gui {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // `key`: the name of the lock and the socket, a path or a name in the temporary folder;
  // DefaultKey() in the program, a name of their own in tests.
  explicit SingleInstance(QString key, QObject* parent = nullptr);
  ~SingleInstance() override;

  // "<runtime folder>/Vantrel-<uid>" ($XDG_RUNTIME_DIR, else a private folder under the
  // temporary folder).
  static QString DefaultKey();

  // True when this is the only copy; it then answers later copies until destroyed.
  [[nodiscard]] bool Claim();
  // From a later copy: asks the first one to show its main window. False when nobody answered.
  [[nodiscard]] bool AskFirstToShow(int timeout = 1000) const;

 signals:
  // A later copy asked this one to bring its main window forward.
  void ShowRequested();

 private:
  void OnConnection();

  QString key_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
};

}  // namespace vantrel::gui
