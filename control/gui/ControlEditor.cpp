#include "control/gui/ControlEditor.h"

#include <QListWidget>
#include <QTreeWidget>

#include "transfer/gui/NameEdit.h"

namespace vantrel::gui {

QString ControlPanes::ItemText(std::string_view cardName) {
  return QString::fromUtf8(cardName.data(), static_cast<qsizetype>(cardName.size()));
}

std::string ControlPanes::CardName(const QString& itemText) { return itemText.toStdString(); }

QListWidgetItem* ControlPanes::AppendListFolder(const QString&, NameTreeNode*) { return nullptr; }

QTreeWidgetItem* ControlPanes::MakeTreeFolder(const QString&, NameTreeNode*) { return nullptr; }

QEvent::Type CControlEditor::RestartListEditEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QEvent::Type CControlEditor::RestartTreeEditEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

CControlEditor::CControlEditor(ControlPanes& panes, QObject* parent)
    : QObject(parent), panes_(panes) {}

CControlEditor::~CControlEditor() = default;

bool CControlEditor::BeginListEdit(QListWidgetItem*) { return false; }
bool CControlEditor::BeginTreeEdit(QTreeWidgetItem*) { return false; }
void CControlEditor::NewFolderCommand() {}
void CControlEditor::DeleteCommand() {}
void CControlEditor::DeleteOne(NameTreeNode*) {}
void CControlEditor::DeleteSelection() {}
void CControlEditor::Abandon() {}
bool CControlEditor::HandleEvent(QEvent*) { return false; }
CNameEdit* CControlEditor::NameEdit() const { return edit_; }
bool CControlEditor::event(QEvent* event) { return HandleEvent(event) || QObject::event(event); }

}  // namespace vantrel::gui
