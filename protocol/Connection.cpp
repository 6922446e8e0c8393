#include "protocol/Connection.h"

#include "shell/Language.h"

namespace vantrel {

namespace {

// The instrument leaves remote mode on device number 0 whatever number it answered on.
// Best effort: the ports close after it whether or not it went out.
void LeaveRemoteMode(TransactionEngine& engine) {
  (void)engine.SendSysEx(protocol::BuildRemoteModeSet(0, 0));
}

// What a connection that did not come about reports: the user stopped it, nothing to say.
constexpr int kStopped = -1;

// Opens the ports, finds the instrument and puts it into remote mode: 0 when connected, else
// the message that says why (kStopped: the user stopped it), with the ports closed again. Tells
// the user nothing. `wait`, when given, is shown during the probe and handled meanwhile.
int Connect(TransactionEngine& engine, WaitWindow* wait) {
  PortLibrary& port = engine.Port();
  Clock& clock = engine.GetClock();
  engine.ResetReplyQueue();
  if (!port.OpenInput(&TransactionEngine::OnMidiInput, -1)) return kMessageDeviceInUse;
  if (!port.OpenOutput(-1)) {
    port.CloseInput();
    return kMessageDeviceInUse;
  }
  // A cable's ports need their time to settle; a virtual device is another program's socket,
  // ready as soon as it is open.
  const bool settle =
      !(port.OnVirtualDevice(PORTLINK_KIND_INPUT) && port.OnVirtualDevice(PORTLINK_KIND_OUTPUT));
  if (settle) clock.Sleep(kPortSettleTime);
  port.StartInput();
  if (settle) clock.Sleep(kPortSettleTime);

  if (wait != nullptr && !wait->Create()) wait = nullptr;
  if (wait != nullptr) wait->SetText(MessageText(kMessageConfirmingConnections));
  const auto stopped = [&] { return engine.Interrupted() || engine.StepCancelled(); };
  int found = -1;
  for (int device = 0; device < protocol::kDeviceCount && found < 0 && !stopped(); ++device) {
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
  if (error == 0) return 0;

  port.StopInput();
  LeaveRemoteMode(engine);
  port.CloseInput();
  port.CloseOutput();
  // Stopped by the user (Ctrl-C, or the wait window's Cancel), the instrument was not looked for
  // to the end: there is nothing to say.
  return stopped() ? kStopped : error;
}

// The user hears why a connection did not come about.
bool Tell(int result, UserInterface& ui) {
  if (result > 0) ui.messages.ShowMessage(result);
  return result == 0;
}

}  // namespace

bool OpenConnection(TransactionEngine& engine, UserInterface& ui) {
  engine.ForgetStepCancel();
  const int result = Connect(engine, &ui.wait);
  engine.ForgetStepCancel();
  return Tell(result, ui);
}

bool OpenConnectionOffThread(TransactionEngine& engine, UserInterface& ui, const StepTiming& timing) {
  int result = kStopped;
  // A cancelled step leaves `result` at kStopped, or Connect returns it: the result says it all.
  (void)RunCardStep(engine, ui.wait, MessageText(kMessageConfirmingConnections),
              [&] { result = Connect(engine, nullptr); }, timing);
  return Tell(result, ui);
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
