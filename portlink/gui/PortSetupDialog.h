#pragma once
// The modal MIDI port setup dialog: one list of input devices and one of output devices,
// laid out in dialog units of the dialog's font. Controls carry their numeric ids as object
// names ("1000" input label, "1001" output label, "1002" input list, "1003" output list,
// "1" OK, "2" Cancel). It only shows and gathers; the caller applies the choice.

#include <QDialog>

#include "portlink/PortSetup.h"

class QComboBox;

namespace vantrel::portlink {

class CPortSetupDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CPortSetupDlg(const PortSetupRequest& request, QWidget* parent = nullptr);

  // The positions read when OK was pressed; the request's positions before that.
  PortSetupChoice Choice() const { return choice_; }

  void accept() override;

 private:
  QRect DialogUnits(int x, int y, int width, int height) const;
  QComboBox* MakeDeviceList(int id, const std::vector<std::string>& names, std::uint32_t position,
                            QRect place, int droppedHeight);

  PortSetupChoice choice_;
  QComboBox* outputList_ = nullptr;
  QComboBox* inputList_ = nullptr;
  int baseUnitX_ = 0;
  int baseUnitY_ = 0;
};

}  // namespace vantrel::portlink
