#include "protocol/Connection.h"

#include "shell/Language.h"

namespace vantrel {

namespace {

// The instrument leaves remote mode on device number 0 whatever number it answered on.
void LeaveRemoteMode(TransactionEngine& engine) {
  engine.SendSysEx(protocol::BuildRemoteModeSet(0, 0));
}

}  // namespace

bool OpenConnection(TransactionEngine& engine, UserInterface& ui) {
  PortLibrary& port = engine.Port();
  Clock& clock = engine.GetClock();
  engine.ResetReplyQueue();
  if (!port.OpenInput(&TransactionEngine::OnMidiInput, -1)) {
    ui.messages.ShowMessage(kMessageDeviceInUse);
    return false;
  }
  if (!port.OpenOutput(-1)) {
    port.CloseInput();
    ui.messages.ShowMessage(kMessageDeviceInUse);
    return false;
  }
  // A cable's ports need their time to settle; a virtual device is another program's socket,
  // ready as soon as it is open.
  const bool settle =
      !(port.OnVirtualDevice(PORTLINK_KIND_INPUT) && port.OnVirtualDevice(PORTLINK_KIND_OUTPUT));
  if (settle) clock.Sleep(kPortSettleTime);
  port.StartInput();
  if (settle) clock.Sleep(kPortSettleTime);

  engine.ForgetStepCancel();
  WaitWindow* wait = ui.wait.Create() ? &ui.wait : nullptr;
  if (wait != nullptr) wait->SetText(MessageText(kMessageConfirmingConnections));
  int found = -1;
  for (int device = 0; device < protocol::kDeviceCount && found < 0 && !engine.Interrupted() && !engine.StepCancelled();
       ++device) {
    if (engine.ProbeDevice(device, wait)) found = device;
  }
  int error = 0;
  if (found < 0) {
    error = kMessageNoInstrument;
  } else {
    engine.SetDeviceNumber(found);
    if (!engine.EnterRemoteMode(found, wait)) error = kMessageNoRemoteMode;
  }
  if (wait != nullptr) wait->Destroy();
  // Stopped by the user (Ctrl-C, or the wait window's Cancel), the instrument was not looked for
  // to the end: there is nothing to say.
  const bool stopped = engine.Interrupted() || engine.StepCancelled();
  engine.ForgetStepCancel();
  if (error == 0) return true;

  if (!stopped) ui.messages.ShowMessage(error);
  port.StopInput();
  LeaveRemoteMode(engine);
  port.CloseInput();
  port.CloseOutput();
  return false;
}

bool CloseConnection(TransactionEngine& engine) {
  PortLibrary& port = engine.Port();
  port.StopInput();
  LeaveRemoteMode(engine);
  port.CloseInput();
  port.CloseOutput();
  return true;
}

}  // namespace vantrel
